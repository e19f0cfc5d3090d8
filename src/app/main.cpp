// Plotward: the records and map of a cemetery.
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "app/build_share.h"
#include "mainwindow/frm1.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/pictures.h"
#include "platform/program.h"
#include "platform/scripted_prompts.h"
#include "platform/system.h"
#include "platform/text.h"


int main(int argc, char** argv) {
  platform::Application app(argc, argv);
  app.setApplicationName("plotward");
  // The main window hides while the lot window is open; closing the lot
  // window must not end the program. It ends only through the main
  // window's unload, which saves first.
  app.setQuitOnLastWindowClosed(false);
  // Camera pictures decode, and a missing picture writer is named where it
  // can be mended (the conversions that need it fail with their reason).
  platform::pictures::PreparePictureReading();
  for (const std::string& format : platform::pictures::MissingPictureWriters())
    std::fprintf(stderr, "plotward: this Qt cannot write %s pictures (install qt6-image-formats-plugins)\n",
                 format.c_str());
  // A build-tree run finds its program folder in the build's share folder;
  // an installed one beside the executable.
  // Both folders come as the system's bytes and become absolute cp1252 paths
  // here; one that cp1252 cannot spell is left at its default.
  if (auto dir = app::BuildShareDir()) platform::SetProgramDir(*dir);
  if (const QByteArray d = qgetenv("PLOTWARD_DATA_DIR"); !d.isEmpty())
    if (auto dir = platform::files::FromSystemPath(d.toStdString()))
      platform::SetUserDataDir(platform::files::AbsolutePath(*dir));

  std::vector<std::string> args;
  const QStringList qargs = QCoreApplication::arguments();
  for (int i = 1; i < qargs.size(); ++i) args.push_back(platform::ToCp1252(qargs[i]));

  try {
    platform::InstallPromptsFromEnvironment();
    frm1 window;
    try {
      window.Form_Load(args);
    } catch (const platform::ProgramEnd& end) {
      return end.exitCode;
    }
    int code = app.exec();
    return app.ended() ? app.endCode() : code;
  } catch (const platform::ProgramEnd& end) {
    return end.exitCode;
  } catch (const platform::UnexpectedPrompt& e) {
    std::fprintf(stderr, "plotward: %s\n", e.what());
    return platform::UnexpectedPrompt::kExitCode;
  }
}
