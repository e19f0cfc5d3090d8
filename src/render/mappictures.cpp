#include "render/mappictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <list>
#include <optional>
#include <unordered_map>

#include "core/state_reset.h"
#include "platform/files.h"
#include "render/drawing_state.h"

namespace render {
namespace {
namespace pf = platform::files;

struct KeptPicture {
  std::string key;  // path and shown size
  pf::FileIdentity identity;
  QImage picture;
  size_t bytes = 0;
};

// Most recently used first; the index finds an entry by its key.
struct KeptPictures {
  std::list<KeptPicture> order;
  std::unordered_map<std::string, std::list<KeptPicture>::iterator> index;
  size_t bytes = 0;
  size_t decodes = 0;
  size_t budget = kMapPictureBudget;

  void Drop(std::list<KeptPicture>::iterator it) {
    bytes -= it->bytes;
    index.erase(it->key);
    order.erase(it);
  }
  void FitInto(size_t limit) {
    while (!order.empty() && bytes > limit) Drop(std::prev(order.end()));
  }
};

KeptPictures& Kept() {
  static KeptPictures kept;
  return kept;
}

// A null picture (a file that holds none) still takes its entry's room, so
// that a folder of broken files cannot grow the index without end.
constexpr size_t kEntryBytes = 256;

const core::StateResetRegistration kResetMapPictures([] {
  ForgetMapPictures();
  Kept().budget = kMapPictureBudget;
});

QImage Decode(const QByteArray& bytes, QSize shown) {
  QByteArray data = bytes;
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize full = reader.size();
  if (full.isValid() && shown.width() < full.width() && shown.height() < full.height()) reader.setScaledSize(shown);
  return reader.read();
}

// The file's identity, looked at once in a drawing's file scope (a page
// drawn in tiles shows each picture record in every tile) and at every call
// outside one. A look after a read replaces what the scope holds.
std::optional<pf::FileIdentity> IdentityInDrawing(const std::string& path) {
  DrawingFiles& files = Drawing().DrawingFileCache;
  if (files.Depth <= 0) return pf::IdentityOf(path);
  auto it = files.PictureFiles.find(path);
  if (it == files.PictureFiles.end()) it = files.PictureFiles.emplace(path, pf::IdentityOf(path)).first;
  return it->second;
}
std::optional<pf::FileIdentity> LookAgain(const std::string& path) {
  std::optional<pf::FileIdentity> identity = pf::IdentityOf(path);
  DrawingFiles& files = Drawing().DrawingFileCache;
  if (files.Depth > 0) files.PictureFiles[path] = identity;
  return identity;
}

}  // namespace

QImage DecodedMapPicture(const std::string& path, QSize shown) {
  KeptPictures& kept = Kept();
  const std::string key = path + "|" + std::to_string(shown.width()) + "x" + std::to_string(shown.height());
  const std::optional<pf::FileIdentity> identity = IdentityInDrawing(path);
  const auto found = kept.index.find(key);
  if (found != kept.index.end()) {
    if (identity && found->second->identity == *identity) {
      kept.order.splice(kept.order.begin(), kept.order, found->second);
      return found->second->picture;
    }
    kept.Drop(found->second);
  }
  if (!identity) return QImage();
  // Read whole first: the decoder's small reads of a damaged file (it keeps
  // asking past the end) then cost no system calls.
  QFile file(pf::QtPath(path));
  if (!file.open(QIODevice::ReadOnly)) return QImage();
  const QByteArray bytes = file.readAll();
  file.close();
  ++kept.decodes;
  QImage picture = Decode(bytes, shown);
  // A file replaced while it was read is not kept: the next drawing reads
  // it again.
  const size_t bytesTaken = size_t(picture.sizeInBytes()) + kEntryBytes;
  if (LookAgain(path) != identity || bytesTaken > kept.budget) return picture;
  kept.FitInto(kept.budget - bytesTaken);
  kept.order.push_front(KeptPicture{key, *identity, picture, bytesTaken});
  kept.index[key] = kept.order.begin();
  kept.bytes += bytesTaken;
  return picture;
}

size_t MapPictureBudget() { return Kept().budget; }

void SetMapPictureBudget(size_t bytes) {
  Kept().budget = bytes;
  Kept().FitInto(bytes);
}

size_t KeptMapPictureBytes() { return Kept().bytes; }

size_t MapPictureDecodes() { return Kept().decodes; }

void ForgetMapPictures() {
  KeptPictures& kept = Kept();
  kept.order.clear();
  kept.index.clear();
  kept.bytes = 0;
}

}  // namespace render
