/*
 * Converts the pictures in a base folder's "frompics" into numbered JPEGs in "topics", and writes
 * a tag file and a label file that pair each picture with a caption taken from its source name.
 * ConvertGallery lists the sources first. It then uses the marker record in the target folder to
 * decide whether that folder may be emptied. ReadGalleryMarker judges the marker, and
 * WriteGalleryMarker writes the current form where none stands or only the earlier form does. Any
 * step that fails ends the run with a message, and GalleryFoldersOf gives the paths that every
 * step shares.
 */
#include "web/logic/gallery_conversion.h"

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/logic/convert.h"
#include "pictures/logic/pictures_state.h"
#include "platform/files.h"
#include "platform/pictures.h"
#include "platform/recordfile.h"

namespace web {

namespace pf = platform::files;

namespace {

// The marker: a hidden record (which the file helpers' name checks pass
// over) naming the folder it was made in, so that a copy of the folder
// elsewhere, marker and all, is no folder of the tool's.
constexpr const char* kGalleryKind = "gallery";
// The largest marker that platform::records::Read is asked to take.
constexpr std::size_t kMaxMarkerBytes = 64 * 1024;
// What earlier versions of the tool wrote there: a line proving only that
// the tool made the folder it stands in.
constexpr std::string_view kEarlierMarker = "Made by the Plotward gallery conversion: emptied at every run.";

// ours is what permits emptying the target folder; ours with whole false means the earlier
// one-line form, which ConvertGallery rewrites.
struct MarkerProof {
  bool ours = false;
  bool whole = false;  // a record of this version, needing no rewrite
  int error = 0;       // the read failed: nothing is known
  std::string why;     // why a marker there proves nothing, "" when there is none
};

// Missing returns an empty proof, so an unmarked folder counts as not ours with no reason given.
// Any error that Read reports is left in p.error for the caller to stop on.
MarkerProof ReadGalleryMarker(const std::string& marker, const std::string& folder) {
  MarkerProof p;
  platform::records::Record record;
  const platform::records::RecordProblem problem =
      platform::records::Read(marker, kGalleryKind, 1, kMaxMarkerBytes, record, &p.error);
  if (problem == platform::records::RecordProblem::Missing) return p;
  if (problem == platform::records::RecordProblem::Unreadable) return p;
  if (problem == platform::records::RecordProblem::None) {
    std::string made;
    // The single line must start with "folder=" and its rest, from index 7 (the prefix's length),
    // must decode. The folders are compared after Resolve, so two spellings of one path still
    // match.
    const bool named = record.lines.size() == 1 && record.lines[0].rfind("folder=", 0) == 0 &&
                       platform::records::Decode(std::string_view(record.lines[0]).substr(7), made);
    p.ours = named && pf::Resolve(made) == pf::Resolve(folder);
    p.whole = p.ours;
    if (!p.ours) p.why = named ? "was made for the folder " + made : "is damaged";
    return p;
  }
  // A plain file that is no record may be the earlier marker: exactly one line equal to
  // kEarlierMarker counts as ours but not whole.
  if (problem == platform::records::RecordProblem::NotRecord && pf::KindAt(marker) == pf::EntryKind::File) {
    std::vector<std::string> lines;
    if (const int err = pf::ReadLines(marker, lines)) {
      p.error = err;
      return p;
    }
    p.ours = lines.size() == 1 && lines[0] == kEarlierMarker;
    if (p.ours) return p;
  }
  // Any other problem, or a plain file with other content, leaves ours false and names the problem
  // for the refusal message.
  p.why = "is " + platform::records::ProblemText(problem);
  return p;
}

// Writes one "folder=" line holding the encoded path, the form that the None branch of
// ReadGalleryMarker accepts.
int WriteGalleryMarker(const std::string& marker, const std::string& folder) {
  platform::records::Record record;
  record.kind = kGalleryKind;
  record.lines = {"folder=" + platform::records::Encode(folder)};
  return platform::records::Write(marker, record);
}

// The first line of a conversion's error text (its lines end in CR).
std::string FirstLine(const std::string& text) {
  const size_t end = text.find_first_of("\r\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

std::string Failure(const std::string& what, int err) {
  return what + ": error " + std::to_string(err) + " - " + pf::ErrorText(err);
}

}  // namespace

GalleryFolders GalleryFoldersOf(const std::string& base) {
  GalleryFolders f;
  f.base = pf::AbsolutePath(base);
  f.from = pf::JoinPath(f.base, "frompics");
  f.to = pf::JoinPath(f.base, "topics");
  f.tagFile = pf::JoinPath(f.base, "besps.txt");
  f.labelFile = pf::JoinPath(f.to, "labels.txt");
  return f;
}

std::string GalleryPictureName(int n) {
  char name[32];
  // Zero-padded to at least four digits: n=7 gives "img0007.jpg", n=12345 gives "img12345.jpg".
  std::snprintf(name, sizeof name, "img%04d.jpg", n);
  return name;
}

std::string GalleryCaption(const std::string& fileName) {
  // Only the last extension goes, and '|' becomes a space because '|' separates the fields of the
  // tag and label lines: "a|b.old.jpg" gives "a b.old".
  const size_t dot = fileName.rfind('.');
  std::string caption = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  for (char& c : caption)
    if (c == '|') c = ' ';
  return caption;
}

std::string GalleryPromptText(const std::string& base) {
  return "Pictures will be compessed at " + std::to_string(kGalleryQuality) + "\rPlace pictures into the directory:\r" +
         GalleryFoldersOf(base).from + " and hit OK";
}

GalleryResult ConvertGallery(const std::string& base, const std::function<void()>& between) {
  GalleryResult r;
  const GalleryFolders f = GalleryFoldersOf(base);
  if (!pf::IsDirectory(f.from)) {
    r.message = "The folder " + f.from + " does not exist.\r\nMake it, place the pictures into it and try again.";
    return r;
  }
  // The pictures to convert, listed before anything is emptied: a folder
  // that cannot be read changes nothing.
  std::vector<std::string> sources;
  if (const int err = pf::ListDir(f.from, sources)) {
    r.message = Failure("Could not list the folder " + f.from, err) + "\r\nNothing was changed.";
    return r;
  }
  // The target folder is emptied only when this tool made it.
  const std::string marker = pf::JoinPath(f.to, kGalleryMarkerName);
  MarkerProof proof;
  if (pf::IsDirectory(f.to)) {
    // A read error stops the run before anything is listed or deleted.
    proof = ReadGalleryMarker(marker, f.to);
    if (proof.error) {
      r.message = Failure("Could not read " + marker, proof.error) + "\r\nNothing was changed.";
      return r;
    }
    std::vector<std::string> present;
    if (const int err = pf::ListDir(f.to, present, "*", !proof.ours)) {
      r.message = Failure("Could not list the folder " + f.to, err) + "\r\nNothing was changed.";
      return r;
    }
    if (!proof.ours) {
      if (!present.empty()) {
        r.message = "The folder " + f.to +
                    " holds files that the gallery conversion did not make: nothing was changed.\r\n" +
                    (proof.why.empty() ? std::string() : "Its record " + marker + " " + proof.why + ".\r\n") +
                    "Move them elsewhere or choose another folder.";
        return r;
      }
    } else {
      // Deletion stops at the first failure; files deleted before it stay deleted, and the marker
      // has not yet been rewritten.
      for (const std::string& name : present)
        if (const int err = pf::DeleteFile(pf::JoinPath(f.to, name))) {
          r.message = Failure("Could not delete " + pf::JoinPath(f.to, name), err);
          return r;
        }
    }
  } else if (const int err = pf::MakeDir(f.to)) {
    r.message = Failure("Could not make the folder " + f.to, err);
    return r;
  }
  // New folders, empty unmarked folders and folders with the earlier marker get the current
  // record; a whole record is left as it is.
  if (!proof.whole)
    if (const int err = WriteGalleryMarker(marker, f.to)) {
      r.message = Failure("Could not write " + marker, err);
      return r;
    }

  std::vector<std::string> tags, labels;
  for (const std::string& name : sources) {
    // Numbering follows the count converted so far, so a failed source leaves no gap. With sources
    // a, b, c and b failing, a becomes img0001.jpg and c becomes img0002.jpg.
    const std::string picture = GalleryPictureName(r.converted + 1);
    if (pictures::ConvertImage(pf::JoinPath(f.from, name), pf::JoinPath(f.to, picture),
                               platform::pictures::kJpegFormatId, kGalleryQuality, "LZW")) {
      ++r.converted;
      const std::string caption = GalleryCaption(name);
      tags.push_back("{besps_c}0|" + picture + "|" + caption + "|{/besps_c}");
      labels.push_back(picture + "|" + caption + "|");
    } else {
      // The reason is the first line of the pictures state's WiaErrorText; the source is left out
      // of both the tags and the labels.
      r.failed.push_back(name + ": " + FirstLine(pictures::Pictures().WiaErrorText));
    }
    if (between) between();
  }
  // Both files are written even when nothing was converted, each from an empty list then.
  if (const int err = pf::WriteLines(f.tagFile, tags)) {
    r.message = Failure("Could not write " + f.tagFile, err);
    return r;
  }
  if (const int err = pf::WriteLines(f.labelFile, labels)) {
    r.message = Failure("Could not write " + f.labelFile, err);
    return r;
  }
  r.done = true;
  r.message = "Conversion complete\r\n" + std::to_string(r.converted) + " pictures in " + f.to;
  if (!r.failed.empty()) {
    r.message += "\r\n" + std::to_string(r.failed.size()) + " could not be converted and were left out:";
    // A box shows the first few; the rest are counted.
    constexpr size_t kShown = 20;
    // With 25 failures, the first 20 are listed, followed by "... and 5 more".
    for (size_t k = 0; k < r.failed.size() && k < kShown; ++k) r.message += "\r\n" + r.failed[k];
    if (r.failed.size() > kShown) r.message += "\r\n... and " + std::to_string(r.failed.size() - kShown) + " more";
  }
  return r;
}

}  // namespace web
