#pragma once
// The link check of a built web site, as a visitor's browser meets it: the
// staged tree is served by a loopback HTTP server (python3 -m http.server,
// case-sensitive as a Linux web server) and a harness page in headless
// Chromium loads every page, reads its document.compatMode, fetches every
// href and src (status 200) and finds every "#name" anchor in the page it
// names; it reports back through the DOM Chromium dumps. Each page also
// passes through `tidy -q -e`, which must give no "Error" line.
//
// One Chromium run per check. Without chromium (or python3, tidy) the
// check does not run and says why: a test then skips (GTEST_SKIP).
#include <string>
#include <vector>

namespace test_support {

struct SiteCheckOptions {
  // Pages to load, relative to the served folder; empty: every .htm file
  // under it.
  std::vector<std::string> pages;
  // Targets a later page writer will provide: a missing target whose path
  // (relative to the served folder) begins with one of these is listed
  // apart, not as a fault. "site-cem/dsppics/", "site-cem/cemmap" ...
  std::vector<std::string> expectedMissing;
  // Pages whose text content (document.body.textContent) is reported.
  std::vector<std::string> textOf;
  // The document mode every page must be in ("BackCompat" for the HTML 4.0
  // Transitional doctype without a system identifier).
  std::string compatMode = "BackCompat";
  bool tidy = true;
};

struct CheckedPage {
  std::string page, compatMode, text;
  int scripts = 0;  // <script> elements in the page
  int links = 0;    // hrefs and srcs checked
};

struct SiteCheckResult {
  std::string notRun;                    // why the check did not run; "" when it ran
  std::vector<CheckedPage> pages;
  std::vector<std::string> missing;          // "page -> target" not expected missing
  std::vector<std::string> expectedMissing;  // "page -> target" of the expected-missing list
  std::vector<std::string> badAnchors;       // "page -> target#name"
  std::vector<std::string> badModes;         // "page: mode"
  std::vector<std::string> tidyErrors;       // "page: line"
  std::vector<std::string> external;         // mailto: and other servers, not fetched
  int links = 0;

  bool Ran() const { return notRun.empty(); }
  // Every fault, one a line; "" when none.
  std::string Faults() const;
  const CheckedPage* Page(const std::string& page) const;
};

// Why a site check cannot run here ("" when it can).
std::string SiteCheckUnavailable();

// Serves the folder, loads the harness page in headless Chromium and runs
// tidy over the pages.
SiteCheckResult CheckSite(const std::string& servedFolder, const SiteCheckOptions& options);

}  // namespace test_support

// Skips the test when the check cannot run here, saying why.
#define SKIP_WITHOUT_SITE_CHECK()                                                                   \
  do {                                                                                              \
    if (const std::string why = ::test_support::SiteCheckUnavailable(); !why.empty())               \
      GTEST_SKIP() << "The link check needs " << why << " (scripts/deps.sh installs them).";        \
  } while (0)
