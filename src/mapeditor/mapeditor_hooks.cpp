/*
 * Gives the core a hooks object whose compile-only request runs the map compiler's compile-only
 * pass.
 */
#include "mapeditor/mapeditor_hooks.h"

#include "mapcompiler/compileonly.h"

namespace {

class MapEditorHooks : public core::CoreWindows {
 public:
  bool CompileMapOnly() override { return mapcompiler::RunCompileOnly(); }
};

}  // namespace

std::unique_ptr<core::CoreWindows> NewMapEditorHooks() { return std::make_unique<MapEditorHooks>(); }
