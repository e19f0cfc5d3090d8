#pragma once
// The photographs of the map's picture records, decoded once and kept
// between drawings: a map preview or a pane drawn again shows the same
// pictures at the same sizes, and reading and decoding them is most of the
// cost of such a drawing. A picture is decoded again when its file changed
// (another device, inode, size or modification time) or when it is shown at
// another size. The kept pictures take at most a budget of bytes
// (kMapPictureBudget); the one used longest ago goes first. Inside a
// drawing's file scope (render/markers.h) a file is looked at once.
#include <QImage>
#include <QSize>
#include <cstddef>
#include <string>

namespace render {

// The picture of the file at path (found in any case) as a drawing shows it
// in a box of shown pixels: decoded scaled to shown when it is larger both
// ways (a JPEG decodes scaled for a fraction of the full cost), else at its
// own size. A null image when the file is missing or holds no picture.
QImage DecodedMapPicture(const std::string& path, QSize shown);

inline constexpr size_t kMapPictureBudget = size_t(64) << 20;
// The budget in force (kMapPictureBudget unless set); setting it drops the
// pictures used longest ago until the rest fit.
size_t MapPictureBudget();
void SetMapPictureBudget(size_t bytes);
// The bytes the kept pictures take, and how many files were decoded since
// the start (what the kept pictures spared shows there).
size_t KeptMapPictureBytes();
size_t MapPictureDecodes();
// Forgets every kept picture.
void ForgetMapPictures();

}  // namespace render
