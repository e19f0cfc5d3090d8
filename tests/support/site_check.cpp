/*
 * Runs a link and markup check over a folder of pages. First tidy runs over each page. Then a
 * harness page is written into the folder, served by python3's http.server on a loopback port, and
 * loaded in headless Chromium with --dump-dom. The harness script loads each page in an iframe,
 * fetches every same-origin href, src and background, looks up fragment anchors, and writes its
 * JSON findings into a pre element. CheckSite cuts that JSON out of the dumped DOM and sorts it
 * into a SiteCheckResult. A missing tool, a harness that cannot be written, a server that gives no
 * port, or a DOM without JSON ends the check with notRun set instead of faults.
 */
#include "support/site_check.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <algorithm>

#include "support/temp_folder.h"

namespace test_support {

namespace {

const char* const kPython = "/usr/bin/python3";
const char* const kHarnessName = "plotward-site-check.html";

QString Chromium() {
  // The first of the two names found on PATH wins; the result is empty when neither is found.
  for (const char* name : {"chromium", "chromium-browser"}) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!path.isEmpty()) return path;
  }
  return QString();
}

// python3 -m http.server on a free port of 127.0.0.1, stopped by its
// process when the object goes.
class HttpServer {
 public:
  explicit HttpServer(const QString& folder) {
    process_.setProgram(QString::fromLatin1(kPython));
    // Port 0 lets the system pick a free port; -u makes Python's output unbuffered, so the line
    // naming the port reaches the pipe at once.
    process_.setArguments({"-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder});
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.start();
    if (!process_.waitForStarted(5000)) return;
    // The first line names the port: "Serving HTTP on 127.0.0.1 port N (...".
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    // Reading stops at a newline, after 10 seconds, or when the server exits; each wait is given
    // only what remains of those 10 seconds.
    while (!out.contains('\n') && waited.elapsed() < 10000 && process_.state() == QProcess::Running)
      if (process_.waitForReadyRead(int(10000 - waited.elapsed()))) out += process_.readAllStandardOutput();
    const int at = out.indexOf(" port ");
    // atoi stops at the first non-digit, so "port 8000 (" gives 8000; without " port " in the
    // output, port_ stays 0 and CheckSite treats the server as not started.
    if (at >= 0) port_ = std::atoi(out.constData() + at + 6);
  }
  ~HttpServer() {
    // The server is killed rather than asked to end, then waited for so the QProcess is not
    // destroyed while its child runs.
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  int Port() const { return port_; }

 private:
  QProcess process_;
  int port_ = 0;
};

// The harness page: loads each page in a frame, then fetches what it links.
// The result is JSON in <pre id="result">, every character outside ASCII
// and <, >, & written as \uXXXX, so the dumped DOM holds it unchanged.
QString HarnessPage(const QJsonArray& pages, const QJsonArray& textOf) {
  // Compact JSON arrays are valid JavaScript literals, so they go straight into the script as
  // pages and textOf.
  const QString data = QString::fromUtf8(QJsonDocument(pages).toJson(QJsonDocument::Compact));
  const QString texts = QString::fromUtf8(QJsonDocument(textOf).toJson(QJsonDocument::Compact));
  // Fetch caches each URL, so a target linked from many pages is fetched once, and a network error
  // leaves status 0. Rel strips the served root path, so /site-cem/a.htm under the root / is
  // reported as site-cem/a.htm. Each same-origin link adds to the page's links and must answer
  // 200. When a link has a fragment, the fetched text is parsed and the name is looked up as an id
  // or a name attribute.
  return QStringLiteral(R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body><pre id="result">pending</pre>
<script>
const pages = %1, textOf = %2;
const root = new URL('.', location.href);
const fetched = new Map();
async function Fetch(url) {
  if (!fetched.has(url)) {
    let entry = {status: 0, text: ''};
    try { const r = await fetch(url, {cache: 'no-store'}); entry = {status: r.status, text: await r.text()}; } catch (e) {}
    fetched.set(url, entry);
  }
  return fetched.get(url);
}
function Rel(u) { return decodeURIComponent(u.pathname).slice(decodeURIComponent(root.pathname).length); }
async function Check() {
  const out = {pages: [], missing: [], anchors: [], external: []};
  for (const p of pages) {
    const frame = document.createElement('iframe');
    const loaded = new Promise(r => frame.onload = r);
    frame.src = p;
    document.body.appendChild(frame);
    await loaded;
    const d = frame.contentDocument;
    const page = {page: p, mode: d.compatMode, scripts: d.querySelectorAll('script').length, links: 0};
    if (textOf.includes(p)) page.text = d.body ? d.body.textContent : '';
    for (const el of d.querySelectorAll('[href],[src],[background]')) {
      for (const attr of ['href', 'src', 'background']) {
        const raw = el.getAttribute(attr);
        if (raw === null) continue;
        const u = new URL(raw, frame.contentWindow.location.href);
        if (u.origin !== location.origin) { out.external.push(p + ' -> ' + raw); continue; }
        ++page.links;
        const target = u.origin + u.pathname;
        const got = await Fetch(target);
        if (got.status !== 200) { out.missing.push({page: p, target: Rel(u), status: got.status}); continue; }
        if (u.hash.length > 1) {
          const name = decodeURIComponent(u.hash.slice(1));
          const doc = new DOMParser().parseFromString(got.text, 'text/html');
          if (!doc.getElementById(name) && doc.getElementsByName(name).length === 0)
            out.anchors.push(p + ' -> ' + Rel(u) + '#' + name);
        }
      }
    }
    out.pages.push(page);
    frame.remove();
  }
  document.getElementById('result').textContent = JSON.stringify(out).replace(/[<>&\u007f-\uffff]/g,
      c => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'));
}
Check();
</script></body></html>
)")
      .arg(data, texts);
}

QString Text(const QJsonValue& v) { return v.toString(); }
std::string Std(const QString& s) { return s.toStdString(); }

}  // namespace

std::string SiteCheckResult::Faults() const {
  std::string s;
  // A check that did not run reports only why; expectedMissing and external are never reported as
  // faults.
  if (!notRun.empty()) return "the check did not run: " + notRun + "\n";
  for (const std::string& m : missing) s += "missing: " + m + "\n";
  for (const std::string& a : badAnchors) s += "no anchor: " + a + "\n";
  for (const std::string& m : badModes) s += "document mode: " + m + "\n";
  for (const std::string& t : tidyErrors) s += "tidy: " + t + "\n";
  return s;
}

const CheckedPage* SiteCheckResult::Page(const std::string& page) const {
  for (const CheckedPage& p : pages)
    if (p.page == page) return &p;
  return nullptr;
}

std::string SiteCheckUnavailable() {
  std::string missing;
  if (Chromium().isEmpty()) missing += "chromium";
  // A ", " goes before a name only when an earlier one is already listed, so a machine missing all
  // three gives "chromium, python3, tidy".
  if (!QFile::exists(QString::fromLatin1(kPython))) missing += std::string(missing.empty() ? "" : ", ") + "python3";
  if (QStandardPaths::findExecutable("tidy").isEmpty()) missing += std::string(missing.empty() ? "" : ", ") + "tidy";
  return missing;
}

SiteCheckResult CheckSite(const std::string& servedFolder, const SiteCheckOptions& options) {
  SiteCheckResult result;
  if (const std::string why = SiteCheckUnavailable(); !why.empty()) {
    result.notRun = "missing " + why;
    return result;
  }
  const QString folder = QString::fromStdString(servedFolder);
  std::vector<std::string> pages = options.pages;
  // With no pages given, every .htm file below the folder, subfolders included, is checked in
  // sorted relative-path order (a.htm before sub/b.htm). The harness page ends in .html and is
  // written later, so it is never among them.
  if (pages.empty()) {
    QDirIterator it(folder, {"*.htm"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) pages.push_back(Std(QDir(folder).relativeFilePath(it.next())));
    std::sort(pages.begin(), pages.end());
  }
  QJsonArray pageList, textList;
  for (const std::string& p : pages) pageList.append(QString::fromStdString(p));
  for (const std::string& p : options.textOf) textList.append(QString::fromStdString(p));

  // tidy first: it needs no server.
  if (options.tidy)
    for (const std::string& p : pages) {
      QProcess tidy;
      tidy.start("tidy", {"-q", "-e", QDir(folder).filePath(QString::fromStdString(p))});
      // A tidy that fails to start also fails this wait, and it is then listed as not ending.
      if (!tidy.waitForFinished(20000)) {
        result.tidyErrors.push_back(p + ": tidy did not end");
        continue;
      }
      // Lines from both streams are searched, and any line that contains "Error" counts.
      const QString report = QString::fromLocal8Bit(tidy.readAllStandardError() + tidy.readAllStandardOutput());
      for (const QString& line : report.split('\n'))
        if (line.contains("Error")) result.tidyErrors.push_back(p + ": " + Std(line.trimmed()));
    }

  QFile harness(QDir(folder).filePath(kHarnessName));
  if (!harness.open(QIODevice::WriteOnly) || harness.write(HarnessPage(pageList, textList).toUtf8()) < 0) {
    result.notRun = "the harness page could not be written into " + servedFolder;
    return result;
  }
  harness.close();
  // The harness page is removed on every return after this point, including the early ones when
  // the server or Chromium gives no result.
  struct RemoveHarness {
    QFile& f;
    ~RemoveHarness() { f.remove(); }
  } removeHarness{harness};

  HttpServer server(folder);
  if (server.Port() <= 0) {
    result.notRun = "the HTTP server (python3 -m http.server) did not start";
    return result;
  }
  const std::string profile = MakeTempFolder("chromium");
  QProcess chromium;
  // The virtual time budget lets the harness script run before the DOM is dumped. A fresh
  // user-data folder gives each run its own profile, and that folder is removed afterwards.
  chromium.start(Chromium(), {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-extensions",
                              "--user-data-dir=" + QString::fromStdString(profile), "--virtual-time-budget=60000",
                              "--dump-dom",
                              QString("http://127.0.0.1:%1/%2").arg(server.Port()).arg(kHarnessName)});
  const bool ended = chromium.waitForFinished(60000);
  // Output is read before any kill, so a run that timed out still yields whatever DOM it dumped.
  const QByteArray dom = chromium.readAllStandardOutput();
  if (!ended) {
    chromium.kill();
    chromium.waitForFinished(5000);
  }
  RemoveFolder(profile);
  const int from = dom.indexOf("<pre id=\"result\">"), to = dom.indexOf("</pre>");
  // 17 is the length of <pre id="result">, so json is the text between the tags. A missing or
  // misordered pair of tags gives an empty array, which does not parse as an object.
  const QByteArray json = from >= 0 && to > from ? dom.mid(from + 17, to - from - 17) : QByteArray();
  const QJsonDocument doc = QJsonDocument::fromJson(json);
  if (!doc.isObject()) {
    // At most 200 bytes of the text found are quoted, for example "pending" when the harness
    // script never wrote its result.
    result.notRun = std::string("Chromium gave no result") + (ended ? "" : " (it did not end in 60 s)") + ": " +
                    Std(QString::fromUtf8(json.left(200)));
    return result;
  }
  const QJsonObject out = doc.object();
  for (const QJsonValue& v : out["pages"].toArray()) {
    const QJsonObject o = v.toObject();
    CheckedPage p;
    p.page = Std(Text(o["page"]));
    p.compatMode = Std(Text(o["mode"]));
    p.scripts = o["scripts"].toInt();
    p.links = o["links"].toInt();
    p.text = Std(Text(o["text"]));
    result.links += p.links;
    // An empty options.compatMode turns the mode check off.
    if (!options.compatMode.empty() && p.compatMode != options.compatMode)
      result.badModes.push_back(p.page + ": " + p.compatMode);
    result.pages.push_back(std::move(p));
  }
  // When the count of checked pages differs from the count asked for, the harness stopped early;
  // the gap is listed under missing so that Faults shows it.
  if (result.pages.size() != pages.size()) result.missing.push_back("the harness checked only " +
                                                                    std::to_string(result.pages.size()) + " of " +
                                                                    std::to_string(pages.size()) + " pages");
  for (const QJsonValue& v : out["missing"].toArray()) {
    const QJsonObject o = v.toObject();
    const std::string target = Std(Text(o["target"]));
    const std::string line = Std(Text(o["page"])) + " -> " + target + " (" + std::to_string(o["status"].toInt()) + ")";
    // rfind(prefix, 0) == 0 tests that target begins with prefix, so "site-cem/dsppics/" matches
    // "site-cem/dsppics/a.jpg".
    const bool expected = std::any_of(options.expectedMissing.begin(), options.expectedMissing.end(),
                                      [&](const std::string& prefix) { return target.rfind(prefix, 0) == 0; });
    (expected ? result.expectedMissing : result.missing).push_back(line);
  }
  for (const QJsonValue& v : out["anchors"].toArray()) result.badAnchors.push_back(Std(Text(v)));
  // External links are only listed, never fetched, and are not counted in links.
  for (const QJsonValue& v : out["external"].toArray()) result.external.push_back(Std(Text(v)));
  return result;
}

}  // namespace test_support
