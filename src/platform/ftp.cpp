#include "platform/ftp.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <thread>

#include "platform/files.h"

namespace platform::ftp {
namespace {

CURLM* Multi(void* p) { return static_cast<CURLM*>(p); }
CURL* Easy(void* p) { return static_cast<CURL*>(p); }

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

std::string Escape(CURL* easy, const std::string& segment) {
  char* e = curl_easy_escape(easy, segment.data(), static_cast<int>(segment.size()));
  std::string out = e ? e : "";
  curl_free(e);
  return out;
}

Failure Classify(int rc, long reply) {
  if (rc == CURLE_OK) return Failure::None;
  if (rc == CURLE_LOGIN_DENIED) return Failure::Login;
  if (rc == CURLE_ABORTED_BY_CALLBACK) return Failure::Aborted;
  if (reply == 452 || reply == 552) return Failure::StorageFull;
  switch (rc) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_FTP_ACCEPT_TIMEOUT:
      return Failure::Transient;
    default: break;
  }
  if (reply >= 500 && reply < 600) return Failure::Refused;
  if (rc == CURLE_REMOTE_ACCESS_DENIED || rc == CURLE_REMOTE_FILE_NOT_FOUND || rc == CURLE_QUOTE_ERROR ||
      rc == CURLE_UPLOAD_FAILED)
    return Failure::Refused;
  return Failure::Other;
}

// A name of the program (code page 1252) as the server gets it.
std::string Wire(const std::string& name) { return files::SystemPath(name); }

std::string TrimLineEnd(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// Whether a reply line begins with one of these codes.
bool RepliedWith(const std::vector<std::string>& replies, std::initializer_list<const char*> codes) {
  return std::any_of(replies.begin(), replies.end(), [&codes](const std::string& line) {
    return std::any_of(codes.begin(), codes.end(), [&line](const char* code) { return line.rfind(code, 0) == 0; });
  });
}

// A reply line that tells of a step gone well: a code below 400.
bool IsGoodReply(const std::string& line) {
  return line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
         std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2])) &&
         line[0] < '4' && (line.size() == 3 || line[3] == ' ' || line[3] == '-');
}

// How long a server said nothing, for a message: the watch's own bound
// that ended the wait, else the silence measured to whole seconds.
std::string SilenceSeconds(long stallMs, const Result& r) {
  char seconds[32];
  if (stallMs > 0) std::snprintf(seconds, sizeof seconds, "%g", double(stallMs) / 1000.0);
  else std::snprintf(seconds, sizeof seconds, "%.0f", double(r.quietMs) / 1000.0);
  return seconds;
}

// A request that failed on a connection that got no further than the
// server's greeting (220) or its request for the password (331): the last
// line the server sent is no reason, its silence or the lost connection
// after it is. A refusal (a reply of 400 or more) says its own reason.
// stallMs: the stall that ended the request, else 0.
void DescribeLoginFailure(const std::vector<std::string>& replies, int rc, long stallMs, Result& r) {
  if (r.failure == Failure::Login || r.failure == Failure::Unsafe || r.info.replyCode >= 400) return;
  if (!RepliedWith(replies, {"220"}) || RepliedWith(replies, {"230", "202"})) return;
  std::string last;
  for (auto it = replies.rbegin(); it != replies.rend() && last.empty(); ++it) last = *it;
  const bool greeting = last.rfind("220", 0) == 0;
  if (!greeting && last.rfind("331", 0) != 0 && last.rfind("332", 0) != 0) return;
  const std::string where =
      greeting ? "after its greeting, before it answered the login" : "during the login, before it answered the password";
  r.atLogin = true;
  if (stallMs > 0 || rc == CURLE_OPERATION_TIMEDOUT) {
    r.failure = Failure::Stalled;
    r.info.serverLine =
        std::string("The server stopped answering ") + where + " (nothing for " + SilenceSeconds(stallMs, r) + " seconds).";
    r.info.curlCode = 0;
    r.info.curlText.clear();
    return;
  }
  r.info.serverLine = greeting ? "The connection ended after the server's greeting, before the login was answered."
                               : "The connection ended during the login, before the password was answered.";
}

// A request whose new connection the server accepted and then never said a
// word on: the missing greeting is the reason, not libcurl's timeout or
// "weird server reply". stallMs: the watch's bound that ended it, else 0.
void DescribeNoGreeting(int rc, long stallMs, Result& r) {
  if (r.failure == Failure::Unsafe) return;
  r.atLogin = true;
  if (stallMs > 0 || rc == CURLE_OPERATION_TIMEDOUT) {
    r.failure = Failure::Stalled;
    r.info.serverLine = std::string("The server accepted the connection and never greeted (nothing for ") +
                        SilenceSeconds(stallMs, r) + " seconds).";
  } else {
    r.info.serverLine = "The server accepted the connection and closed it without a greeting.";
  }
  r.info.curlCode = 0;
  r.info.curlText.clear();
}

// A local file a receive could not write, with its cause in plain words.
std::string CannotWriteText(const std::string& path, int error) {
  const std::string why = error == files::kDiskFull   ? "disk full"
                          : error == files::kDeviceIO ? "I/O error"
                                                      : files::ErrorText(error);
  return "Cannot write " + path + ": " + why + " - nothing of it was kept, and a file there stays as it was.";
}

}  // namespace

const char* FailureName(Failure f) {
  switch (f) {
    case Failure::None: return "none";
    case Failure::Login: return "login failed";
    case Failure::Transient: return "connection failed";
    case Failure::Stalled: return "the server stopped answering";
    case Failure::StorageFull: return "server storage full";
    case Failure::Refused: return "refused by the server";
    case Failure::Aborted: return "aborted";
    case Failure::Unsafe: return "refused: control character";
    case Failure::Other: return "failed";
  }
  return "";
}

std::string ResponseInfo::Text() const {
  std::string t = serverLine;
  std::string lib = curlText;
  if (curlCode != 0) lib += (lib.empty() ? "" : ", ") + std::string("rc ") + std::to_string(curlCode);
  if (!lib.empty()) t += (t.empty() ? "" : " ") + ("(" + lib + ")");
  return t;
}

bool IsSafeArgument(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

int UnsafeLoginField(const std::string& host, const std::string& user, const std::string& password) {
  const std::string* fields[] = {&host, &user, &password};
  for (int i = 0; i < 3; ++i)
    if (!IsSafeArgument(*fields[i])) return i;
  return -1;
}

std::optional<HostAddress> ParseHostAddress(const std::string& typed) {
  std::string t = typed;
  auto trim = [](std::string s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
  };
  t = trim(t);
  for (const char* scheme : {"ftp://", "ftps://"}) {
    size_t n = std::strlen(scheme);
    if (t.size() >= n && std::equal(t.begin(), t.begin() + n, scheme, [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      t = t.substr(n);
      break;
    }
  }
  HostAddress out;
  size_t slash = t.find('/');
  std::string host = trim(t.substr(0, slash));
  if (slash != std::string::npos) {
    std::string rest = t.substr(slash + 1);
    size_t at = 0;
    while (true) {
      size_t next = rest.find('/', at);
      out.folders.push_back(trim(rest.substr(at, next == std::string::npos ? std::string::npos : next - at)));
      if (next == std::string::npos) break;
      at = next + 1;
    }
  }
  if (host.empty() || !IsSafeArgument(host) || host.find_first_of("@?#\\ ") != std::string::npos)
    return std::nullopt;
  static CurlGlobal global;
  CURLU* url = curl_url();
  std::string full = "ftp://" + host + "/";
  bool good = curl_url_set(url, CURLUPART_URL, full.c_str(), 0) == CURLUE_OK;
  char* h = nullptr;
  char* port = nullptr;
  if (good && curl_url_get(url, CURLUPART_HOST, &h, 0) == CURLUE_OK && h && *h) {
    out.host = h;
    if (curl_url_get(url, CURLUPART_PORT, &port, 0) == CURLUE_OK && port) out.host += std::string(":") + port;
  } else {
    good = false;
  }
  curl_free(h);
  curl_free(port);
  curl_url_cleanup(url);
  if (!good) return std::nullopt;
  return out;
}

std::vector<std::string> ParseListing(const std::string& reply, bool mlsd) {
  std::vector<std::string> names;
  for (ListedEntry& e : ParseListingEntries(reply, mlsd)) names.push_back(std::move(e.name));
  return names;
}

namespace {
// The size of a listed file: MLSD's "size=" fact among its facts, or the
// fifth field of a LIST line; -1 when there is none to read.
std::int64_t ListedSize(const std::string& text, bool mlsd) {
  std::string digits = text;
  if (mlsd) {
    digits.clear();
    size_t at = 0;
    while (at < text.size()) {
      const size_t end = std::min(text.find(';', at), text.size());
      const std::string fact = text.substr(at, end - at);
      if (fact.size() > 5 && (fact.compare(0, 5, "size=") == 0 || fact.compare(0, 5, "Size=") == 0 ||
                              fact.compare(0, 5, "SIZE=") == 0))
        digits = fact.substr(5);
      at = end + 1;
    }
  }
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(digits);
}

// MLSD's "modify=" fact among a line's facts, in ListedEntry::time's form.
std::string ListedModify(const std::string& facts) {
  size_t at = 0;
  while (at < facts.size()) {
    const size_t end = std::min(facts.find(';', at), facts.size());
    std::string fact = facts.substr(at, end - at);
    if (fact.size() > 7) {
      std::string key = fact.substr(0, 7);
      std::transform(key.begin(), key.end(), key.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (key == "modify=") return UtcTimeText(fact.substr(7));
    }
    at = end + 1;
  }
  return "";
}
}  // namespace

std::string UtcTimeText(const std::string& text) {
  // Seconds are the finest both MDTM and MLSD give everywhere: a fraction
  // one of them adds is left out, so the two compare.
  if (text.size() < 14 || text.find_first_not_of("0123456789") < 14) return "";
  const std::string rest = text.substr(14);
  if (!rest.empty() && (rest[0] != '.' || rest.size() == 1 ||
                        rest.find_first_not_of("0123456789", 1) != std::string::npos))
    return "";
  return "utc:" + text.substr(0, 14);
}

std::vector<ListedEntry> ParseListingEntries(const std::string& reply, bool mlsd) {
  std::vector<ListedEntry> names;
  size_t at = 0;
  while (at < reply.size()) {
    // A lone CR ends a line as LF and CR LF do: "a\rb\r\r\nc" holds a, b, c.
    size_t end = reply.find_first_of("\r\n", at);
    std::string line = reply.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? reply.size() : end + 1;
    if (line.empty()) continue;
    std::string name, time;
    bool folder = false;
    std::int64_t size = -1;
    if (mlsd) {
      size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      std::string facts = line.substr(0, space);
      name = line.substr(space + 1);
      size = ListedSize(facts, true);
      time = ListedModify(facts);
      std::string lower = facts;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (lower.find("type=cdir") != std::string::npos || lower.find("type=pdir") != std::string::npos) continue;
      folder = lower.find("type=dir") != std::string::npos;
    } else {
      // "drwxr-xr-x 2 user group 4096 Jan  1 12:00 name": the name follows
      // the eighth field; a line of fewer fields is a bare name.
      size_t p = 0;
      int fields = 0;
      std::string fifth, date;
      while (fields < 8) {
        size_t s = line.find_first_not_of(' ', p);
        if (s == std::string::npos) break;
        size_t e = line.find(' ', s);
        if (e == std::string::npos) break;
        if (fields == 4) fifth = line.substr(s, e - s);
        if (fields >= 5) date += (fields == 5 ? "" : " ") + line.substr(s, e - s);
        p = e;
        ++fields;
      }
      size_t s = fields == 8 ? line.find_first_not_of(' ', p) : std::string::npos;
      bool longForm = fields == 8 && s != std::string::npos && std::strchr("-dlbcps", line[0]) != nullptr;
      if (longForm) {
        name = line.substr(s);
        folder = line[0] == 'd';
        if (line[0] == '-') {
          size = ListedSize(fifth, false);
          time = "list:" + date;
        }
        if (line[0] == 'l') {
          size_t arrow = name.find(" -> ");
          if (arrow != std::string::npos) name = name.substr(0, arrow);
        }
      } else {
        name = line;
      }
    }
    // "..", "../x" or "a/b" as an entry would lead out of the folder when
    // entered or deleted; a control byte cannot go into a command.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        !IsSafeArgument(name))
      continue;
    names.push_back({folder ? name + "/" : name, folder ? -1 : size, folder ? std::string() : time});
  }
  return names;
}

// One request: what it asks of libcurl, and what came back.
struct Session::Request {
  std::string url;
  bool noBody = false;
  bool upload = false;
  std::string customList;                   // "MLSD"
  std::vector<std::string> postQuote;
  int readFd = -1;
  std::int64_t uploadSize = -1;
  files::ReplacingFile* download = nullptr;
  int downloadError = 0;
  std::string body;                         // a listing
  bool keepBody = false;
  bool bodyTooLarge = false;                // the listing passed the bounds
  std::vector<std::string> replies;         // every line the server sent
  long timeoutMs = 0;                       // the whole request at most (0: no limit)
  // The server's first line within this long, or the request ends as
  // stalled (0: no bound of its own): whether the server answers at all.
  long answerWithinMs = 0;
};

namespace {
// The replies to one request are a few short lines; a server that never
// ends them (an endless "257-" reply) stops the request at these bounds
// instead of taking all the memory.
constexpr size_t kMaxReplyLines = 10000;
constexpr size_t kMaxReplyLineKept = 4096;
// When the server last said or moved something within the request now
// running (steady clock, nanoseconds), and whether it has at all: the
// caller ends a request that has heard nothing for Settings::stallTimeoutMs.
struct Activity {
  std::atomic<bool>* cancel = nullptr;
  std::atomic<std::int64_t> lastNs{0};
  std::atomic<bool> heard{false};
  curl_off_t up = 0, down = 0;  // worker thread only
  static std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void Heard() {
    lastNs = Now();
    heard = true;
  }
};
struct HeaderSink {
  std::vector<std::string>* replies;
  Activity* activity;
};
size_t OnHeader(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<HeaderSink*>(user);
  auto* r = sink->replies;
  sink->activity->Heard();
  if (r->size() >= kMaxReplyLines) return 0;
  r->push_back(TrimLineEnd(std::string(data, std::min(size * n, kMaxReplyLineKept))));
  return size * n;
}
struct WriteTarget {
  std::string* body;
  files::ReplacingFile* file;
  int* error;
  std::int64_t maxBytes = 0, maxLines = 0;
  std::int64_t lines = 0;
  bool* tooLarge = nullptr;
};
size_t OnWrite(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<WriteTarget*>(user);
  size_t len = size * n;
  if (t->file) {
    int e = t->file->Write(data, len);
    if (e != 0) {
      *t->error = e;
      return 0;
    }
  } else if (t->body) {
    // A listing is held whole before it is read: past the bounds it stops
    // (a short count ends the transfer with a write error).
    t->lines += std::count(data, data + len, '\n');
    if (std::int64_t(t->body->size() + len) > t->maxBytes || t->lines > t->maxLines) {
      *t->tooLarge = true;
      return 0;
    }
    t->body->append(data, len);
  }
  return len;
}
// A non-zero answer ends the transfer at once with CURLE_ABORTED_BY_CALLBACK,
// wherever libcurl is: between two blocks of a slow send as well.
int OnProgress(void* user, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow) {
  auto* a = static_cast<Activity*>(user);
  if (downNow != a->down || upNow != a->up) {
    a->down = downNow;
    a->up = upNow;
    a->Heard();
  }
  return a->cancel->load() ? 1 : 0;
}
size_t OnRead(char* buffer, size_t size, size_t n, void* user) {
  int fd = *static_cast<int*>(user);
  ssize_t got = ::read(fd, buffer, size * n);
  if (got < 0) return CURL_READFUNC_ABORT;
  return static_cast<size_t>(got);
}
}  // namespace

// libcurl's sockets pass through the session, so that a cancel can shut
// them down under a blocking wait.
struct SessionSockets {
  static curl_socket_t Open(void* user, curlsocktype, curl_sockaddr* a) {
    auto* s = static_cast<Session*>(user);
    const int fd = ::socket(a->family, a->socktype | SOCK_CLOEXEC, a->protocol);
    if (fd < 0) return CURL_SOCKET_BAD;
    std::lock_guard<std::mutex> lock(s->socketsMutex_);
    s->sockets_.push_back(fd);
    if (s->newSocket_ < 0) s->newSocket_ = fd;
    return fd;
  }
  static int Close(void* user, curl_socket_t fd) {
    auto* s = static_cast<Session*>(user);
    {
      std::lock_guard<std::mutex> lock(s->socketsMutex_);
      s->sockets_.erase(std::remove(s->sockets_.begin(), s->sockets_.end(), fd), s->sockets_.end());
    }
    return ::close(fd);
  }
};

// A server that gives its first line within this long (milliseconds) is
// still answering: asked after a cancel (to remove a send's part) or at
// the end (QUIT). The user asked to stop, not to wait.
constexpr long kAnswerWaitMs = 1000;
// The removal of a cancelled send's part at most, once the server answers.
constexpr long kPartRemovalMs = 5000;

// How many times a request without a socket to wait for is driven again at
// once before it waits a millisecond between turns (see Perform).
constexpr int kQuickTurns = 64;
// How long the worker looks for the next request, and the caller for a
// request's end, before each sleeps.
constexpr std::chrono::microseconds kWorkerLook{200}, kCallerLook{100};

// The thread libcurl runs on. Requests come back to back during an upload
// (a few hundred a second to a near server): the worker looks for the next
// one for a moment before it sleeps, so the next request costs it no
// wake-up; the caller sends it within a tenth of a millisecond. The caller
// looks for the end of a request only briefly before it sleeps: a send to a
// near server still takes a millisecond or more. Looking longer on either
// side took the processor from the server both wait for (on a busy machine,
// more than the server itself used).
struct Session::Worker {
  std::thread thread;
  std::mutex mutex;
  std::condition_variable wake, finished;
  std::function<void()> job;
  std::atomic<bool> hasJob{false}, jobDone{false}, quit{false};

  Worker() {
    thread = std::thread([this] {
      while (true) {
        const auto lookUntil = std::chrono::steady_clock::now() + kWorkerLook;
        while (!hasJob && !quit && std::chrono::steady_clock::now() < lookUntil) std::this_thread::yield();
        {
          std::unique_lock<std::mutex> lock(mutex);
          wake.wait(lock, [this] { return hasJob || quit; });
        }
        if (quit) return;
        job();
        hasJob = false;
        {
          std::lock_guard<std::mutex> lock(mutex);
          jobDone = true;
        }
        finished.notify_one();
      }
    });
  }
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      quit = true;
    }
    wake.notify_one();
    thread.join();
  }
  // Runs work on the thread; yield is called every 20 ms until it ends.
  void Run(std::function<void()> work, const std::function<void()>& yield) {
    job = std::move(work);
    jobDone = false;
    {
      std::lock_guard<std::mutex> lock(mutex);
      hasJob = true;
    }
    wake.notify_one();
    const auto lookUntil = std::chrono::steady_clock::now() + kCallerLook;
    while (!jobDone && std::chrono::steady_clock::now() < lookUntil) std::this_thread::yield();
    std::unique_lock<std::mutex> lock(mutex);
    while (!jobDone) {
      finished.wait_for(lock, std::chrono::milliseconds(20), [this] { return jobDone.load(); });
      if (jobDone || !yield) continue;
      lock.unlock();
      yield();
      lock.lock();
    }
    job = nullptr;
  }
};

Session::Session(Settings settings) : settings_(std::move(settings)) {}

Session::~Session() {
  // Nothing is yielded to while the session goes.
  yield_ = nullptr;
  (void)Quit();
  worker_.reset();
}

void Session::Cancel() {
  if (!running_) return;
  cancel_ = true;
  // A wait of libcurl's own for a reply ends only when its socket does.
  {
    std::lock_guard<std::mutex> lock(socketsMutex_);
    for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
  }
  if (multi_) curl_multi_wakeup(Multi(multi_));
}

bool Session::NewConnectionUp() {
  std::lock_guard<std::mutex> lock(socketsMutex_);
  // Only a socket still open (libcurl closes it through the session).
  if (newSocket_ < 0 || std::find(sockets_.begin(), sockets_.end(), newSocket_) == sockets_.end()) return false;
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  // A socket still connecting has no peer yet.
  return ::getpeername(newSocket_, reinterpret_cast<sockaddr*>(&peer), &size) == 0;
}

Result Session::Quit() {
  Result r;
  r.ok = true;
  bool open = false;
  {
    std::lock_guard<std::mutex> lock(socketsMutex_);
    open = !sockets_.empty();
  }
  if (!open || !easy_ || !multi_) {
    Drop();
    r.note = "no connection was open: no QUIT was sent";
    return r;
  }
  Request q;
  q.url = FolderUrl();
  q.noBody = true;
  q.postQuote = {"QUIT"};
  q.answerWithinMs = kAnswerWaitMs;
  q.timeoutMs = 2 * kAnswerWaitMs;
  const Result said = Perform(q);
  Drop();
  if (said.ok) return r;
  if (said.failure == Failure::Aborted) r.note = "the QUIT was cancelled: the connection was closed without its answer";
  else if (said.info.replyCode == 0 || said.failure == Failure::Stalled)
    r.note = "the server did not answer the QUIT: the connection was closed without its answer";
  else r.note = "the connection was closed; the server answered the QUIT with: " + said.info.Text();
  return r;
}

void Session::Drop() {
  utf8Told_ = false;
  // Cleaning the multi handle closes its cached connection with QUIT.
  if (easy_) {
    if (multi_) curl_multi_remove_handle(Multi(multi_), Easy(easy_));
    curl_easy_cleanup(Easy(easy_));
    easy_ = nullptr;
  }
  if (multi_) {
    curl_multi_cleanup(Multi(multi_));
    multi_ = nullptr;
  }
}

std::string Session::FolderUrl() const {
  std::string url = "ftp://" + settings_.host + "/";
  for (const auto& f : folder_) url += Escape(Easy(easy_), Wire(f)) + "/";
  return url;
}

Result Session::Refuse(const std::string& what) {
  Result r;
  r.failure = Failure::Unsafe;
  r.info.serverLine = "Refused before sending: " + what + " holds a control character.";
  return r;
}

// One request's transfer: what libcurl writes to and is watched through
// while it runs, and how it ended. Its address is given to libcurl, so it
// stays where Perform made it until the request is done.
struct Session::Transfer {
  Activity activity;
  HeaderSink headers{nullptr, nullptr};
  WriteTarget target{nullptr, nullptr, nullptr};
  curl_slist* post = nullptr;  // commands after the transfer (POSTQUOTE)
  curl_slist* pre = nullptr;   // commands before it (QUOTE): "OPTS UTF8 ON"
  bool tellUtf8 = false;       // this request tells the connection UTF-8
  int rc = -1;                 // libcurl's end of the request, -1 while it runs
  bool stalled = false;
  // Why the watch ended a request in which the server had said nothing: a
  // new connection that the server accepted and never greeted on, or no
  // first line within the request's own bound.
  bool ungreeted = false, unanswered = false;
  std::int64_t startNs = 0;
  std::int64_t upNs = 0;  // when this request's new connection was first seen up
  bool aborted = false;   // ended by Cancel, not by the watch
};

// The connection's options for every request: where, who, and the bounds
// on connecting and on a server that goes quiet.
void Session::SetConnectionOptions(const Request& q) {
  CURL* e = Easy(easy_);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_URL, q.url.c_str());
  curl_easy_setopt(e, CURLOPT_USERNAME, settings_.user.c_str());
  curl_easy_setopt(e, CURLOPT_PASSWORD, settings_.password.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, settings_.connectTimeoutS);
  curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, settings_.responseTimeoutS);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, settings_.lowSpeedTimeS);
  curl_easy_setopt(e, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_MULTICWD));
  if (!settings_.passive) curl_easy_setopt(e, CURLOPT_FTPPORT, "-");
  if (settings_.secure) curl_easy_setopt(e, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (q.timeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, q.timeoutMs);
}

// The watch on the transfer (progress, the server's lines, the sockets it
// opens) and where its data goes.
void Session::SetWatchAndSinks(Request& q, Transfer& t) {
  CURL* e = Easy(easy_);
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  t.activity.cancel = &cancel_;
  t.activity.lastNs = Activity::Now();
  t.headers = HeaderSink{&q.replies, &t.activity};
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t.activity);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &SessionSockets::Open);
  curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(e, CURLOPT_CLOSESOCKETFUNCTION, &SessionSockets::Close);
  curl_easy_setopt(e, CURLOPT_CLOSESOCKETDATA, this);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t.headers);
  t.target = WriteTarget{q.keepBody ? &q.body : nullptr, q.download, &q.downloadError};
  t.target.maxBytes = settings_.maxListingBytes;
  t.target.maxLines = settings_.maxListingLines;
  t.target.tooLarge = &q.bodyTooLarge;
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t.target);
}

// The request's own command: a listing, a bare command, an upload, and the
// commands sent before and after it.
void Session::SetCommandOptions(Request& q, Transfer& t) {
  CURL* e = Easy(easy_);
  if (q.noBody) curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  if (!q.customList.empty()) curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, q.customList.c_str());
  if (q.upload) {
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &OnRead);
    curl_easy_setopt(e, CURLOPT_READDATA, &q.readFd);
    curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(q.uploadSize));
  }
  for (const auto& c : q.postQuote) t.post = curl_slist_append(t.post, c.c_str());
  if (t.post) curl_easy_setopt(e, CURLOPT_POSTQUOTE, t.post);
  // Names go out as UTF-8: told once a connection; "*" lets a server that
  // does not know the command refuse it without failing the request.
  t.tellUtf8 = !utf8Told_;
  if (t.tellUtf8) {
    t.pre = curl_slist_append(t.pre, "*OPTS UTF8 ON");
    curl_easy_setopt(e, CURLOPT_QUOTE, t.pre);
  }
}

// libcurl's turns on the worker thread until the request ends or is
// cancelled.
void Session::DriveTransfer(Transfer& t) {
  CURLM* m = Multi(multi_);
  CURL* e = Easy(easy_);
  int socketless = 0;
  while (true) {
    int still = 0;
    curl_multi_perform(m, &still);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) t.rc = msg->data.result;
    }
    if (t.rc >= 0 || cancel_) break;
    // libcurl 7.88 names no socket to wait for while the data
    // connection it has just begun (after an EPSV reply) connects,
    // though it asks for a wait as long as its connect timeout: it is
    // called again at once a few times, since a near server's
    // connection is up within microseconds (a millisecond's wait
    // there idled more than a small page's whole send), and only then
    // every millisecond.
    fd_set readers, writers, errors;
    FD_ZERO(&readers);
    FD_ZERO(&writers);
    FD_ZERO(&errors);
    int maxFd = -1;
    curl_multi_fdset(m, &readers, &writers, &errors, &maxFd);
    if (maxFd >= 0) {
      socketless = 0;
      curl_multi_poll(m, nullptr, 0, 20, nullptr);
    } else if (++socketless <= kQuickTurns) {
      std::this_thread::yield();
    } else {
      curl_multi_poll(m, nullptr, 0, 1, nullptr);
    }
  }
}

// On the caller's thread while the transfer runs: a server gone quiet, one
// that never greets and one that never answers end the request as stalled.
void Session::WatchTransfer(const Request& q, Transfer& t) {
  // A server that answered and then went quiet (a full disk that never
  // answers STOR) holds no command for long: the request ends as a cancel
  // would, and counts as stalled.
  const std::int64_t now = Activity::Now();
  if (settings_.stallTimeoutMs > 0 && t.activity.heard && !t.stalled &&
      now - t.activity.lastNs > std::int64_t(settings_.stallTimeoutMs) * 1000000) {
    t.stalled = true;
    Cancel();
  }
  if (!t.activity.heard && !t.stalled) {
    // So does a server that accepts the connection and never greets on
    // it; one still connecting is libcurl's connect timeout's.
    if (settings_.stallTimeoutMs > 0 && t.upNs == 0 && NewConnectionUp()) t.upNs = now;
    if (q.answerWithinMs > 0 && now - t.startNs > std::int64_t(q.answerWithinMs) * 1000000) {
      t.stalled = t.unanswered = true;
      Cancel();
    } else if (t.upNs != 0 && now - t.upNs > std::int64_t(settings_.stallTimeoutMs) * 1000000) {
      t.stalled = t.ungreeted = true;
      Cancel();
    }
  }
  if (yield_) yield_();
}

// Runs the transfer on the worker thread, the caller's yielding and
// watching meanwhile, and takes the handle back from the multi handle.
void Session::RunTransfer(const Request& q, Transfer& t) {
  cancel_ = false;
  {
    std::lock_guard<std::mutex> lock(socketsMutex_);
    newSocket_ = -1;
  }
  running_ = true;
  CURLM* m = Multi(multi_);
  CURL* e = Easy(easy_);
  curl_multi_add_handle(m, e);
  t.startNs = Activity::Now();
  // libcurl works on a thread of its own; this one yields while it waits.
  if (!worker_) worker_ = std::make_unique<Worker>();
  worker_->Run([this, &t] { DriveTransfer(t); }, [this, &q, &t] { WatchTransfer(q, t); });
  t.aborted = cancel_ && t.rc != CURLE_OK && !t.stalled;
  curl_multi_remove_handle(m, e);
  // The watch lived for this request only.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, nullptr);
  running_ = false;
  cancel_ = false;
}

// What the request came to: the reply that decided it, the bytes moved,
// and a failure told in words the window can show.
Result Session::TransferResult(const Request& q, Transfer& t) {
  CURL* e = Easy(easy_);
  int rc = t.rc;
  const bool aborted = t.aborted;
  const bool stalled = t.stalled;
  Result r;
  long reply = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &reply);
  // Whether the request made a connection of its own and reached the
  // server with it (connected, whatever came after).
  long connects = 0;
  curl_off_t connectUs = 0;
  curl_easy_getinfo(e, CURLINFO_NUM_CONNECTS, &connects);
  curl_easy_getinfo(e, CURLINFO_CONNECT_TIME_T, &connectUs);
  const bool reached = t.ungreeted || (connects > 0 && connectUs > 0);
  curl_off_t moved = 0;
  if (q.upload) curl_easy_getinfo(e, CURLINFO_SIZE_UPLOAD_T, &moved);
  else curl_easy_getinfo(e, CURLINFO_SIZE_DOWNLOAD_T, &moved);
  r.bytes = moved;
  if (t.post) curl_easy_setopt(e, CURLOPT_POSTQUOTE, nullptr);
  curl_slist_free_all(t.post);
  t.post = nullptr;
  if (t.pre) curl_easy_setopt(e, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(t.pre);
  t.pre = nullptr;
  // A connection made anew (its greeting, 220, came) by a request that did
  // not tell it has not been told; a request that failed without a refusal
  // from the server may have lost the connection.
  const bool greeted = std::any_of(q.replies.begin(), q.replies.end(),
                                   [](const std::string& line) { return line.rfind("220", 0) == 0; });
  if ((rc != CURLE_OK && reply < 400) || aborted) utf8Told_ = false;
  else if (t.tellUtf8) utf8Told_ = true;
  else if (greeted) utf8Told_ = false;
  if (aborted) rc = CURLE_ABORTED_BY_CALLBACK;
  r.info.curlCode = rc;
  r.info.curlText = rc == 0 ? "" : curl_easy_strerror(static_cast<CURLcode>(rc));
  r.info.replyCode = reply;
  if (!q.replies.empty()) {
    // The last non-empty line: the reply that decided the command.
    for (auto it = q.replies.rbegin(); it != q.replies.rend(); ++it)
      if (!it->empty()) {
        r.info.serverLine = *it;
        break;
      }
  }
  r.failure = aborted || rc == CURLE_ABORTED_BY_CALLBACK ? Failure::Aborted : Classify(rc, reply);
  const long stallMs = t.unanswered ? q.answerWithinMs : settings_.stallTimeoutMs;
  if (stalled && rc != CURLE_OK) {
    r.failure = Failure::Stalled;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", double(stallMs) / 1000.0);
    r.info.serverLine = std::string("No answer from the server for ") + seconds + " seconds.";
    r.info.curlCode = 0;  // the cancel that ended it is no fault of its own
    r.info.curlText.clear();
  }
  r.quietMs = (Activity::Now() - t.activity.lastNs) / 1000000;
  r.ok = r.failure == Failure::None;
  if (!r.ok && !aborted && q.replies.empty() && reached) DescribeNoGreeting(rc, stalled ? stallMs : 0, r);
  if (!r.ok && !aborted) DescribeLoginFailure(q.replies, rc, stalled ? stallMs : 0, r);
  // Any other failure after a reply that went well ("200 Type set", "150
  // Ready"): that reply is where it happened, not why.
  if (!r.ok && !aborted && !r.atLogin && !stalled && IsGoodReply(r.info.serverLine))
    r.info.serverLine = "after the server's \"" + r.info.serverLine + "\"";
  if (q.bodyTooLarge && !aborted) {
    r.ok = false;
    r.failure = Failure::Other;
    const std::int64_t limit = settings_.maxListingBytes;
    r.info.serverLine = "The listing was stopped: it is larger than " +
                        (limit % (1 << 20) == 0 ? std::to_string(limit >> 20) + " MB"
                                                : std::to_string(limit) + " bytes") +
                        " or " + std::to_string(settings_.maxListingLines) + " lines.";
  }
  return r;
}

// One request on the session's connection: refused before anything is
// sent when the login cannot be sent safely; else set up, run under the
// watch, and told.
Result Session::Perform(Request& q) {
  if (const int field = UnsafeLoginField(settings_.host, settings_.user, settings_.password); field >= 0) {
    const char* const what[] = {"the host", "the user id", "the password"};
    return Refuse(what[field]);
  }
  static CurlGlobal global;
  if (!multi_) multi_ = curl_multi_init();
  if (!easy_) easy_ = curl_easy_init();
  // A reset keeps the connection, which the multi handle holds.
  curl_easy_reset(Easy(easy_));
  Transfer t;
  SetConnectionOptions(q);
  SetWatchAndSinks(q, t);
  SetCommandOptions(q, t);
  RunTransfer(q, t);
  Result r = TransferResult(q, t);
  // The connection that went quiet is given up: the next attempt makes a
  // new one rather than finding this one dead.
  if (t.stalled) Drop();
  return r;
}

Result Session::List(std::vector<std::string>& names, long timeoutMs) {
  std::vector<ListedEntry> entries;
  Result r = List(entries, timeoutMs);
  names.clear();
  for (ListedEntry& e : entries) names.push_back(std::move(e.name));
  return r;
}

Result Session::List(std::vector<ListedEntry>& entries, long timeoutMs) {
  entries.clear();
  // Listed names in code page 1252; one without a spelling there is left
  // out: no name the program can send would reach it.
  auto fromWire = [&entries](std::vector<ListedEntry> listed) {
    for (ListedEntry& e : listed)
      if (auto name = files::FromSystemPath(e.name)) entries.push_back({std::move(*name), e.size, std::move(e.time)});
  };
  Request q;
  q.url = FolderUrl();
  q.keepBody = true;
  q.timeoutMs = timeoutMs;
  if (!noMlsd_) {
    q.customList = "MLSD";
    Result r = Perform(q);
    if (r.ok) {
      fromWire(ParseListingEntries(q.body, true));
      return r;
    }
    // 500-504: the server has no MLSD; anything else is the folder's fault.
    if (!(r.info.replyCode >= 500 && r.info.replyCode <= 504)) return r;
    noMlsd_ = true;
    q = Request();
    q.url = FolderUrl();
    q.keepBody = true;
    q.timeoutMs = timeoutMs;
  }
  Result r = Perform(q);
  if (r.ok) fromWire(ParseListingEntries(q.body, false));
  return r;
}

Result Session::Pwd(std::string& path) {
  Request q;
  q.url = FolderUrl();
  q.noBody = true;
  q.postQuote = {"PWD"};
  Result r = Perform(q);
  if (!r.ok) return r;
  for (auto it = q.replies.rbegin(); it != q.replies.rend(); ++it) {
    if (it->rfind("257", 0) != 0) continue;
    // 257 "/a/""b" is the folder: doubled quotes stand for one.
    size_t open = it->find('"');
    std::string p;
    if (open != std::string::npos) {
      for (size_t i = open + 1; i < it->size(); ++i) {
        if ((*it)[i] == '"') {
          if (i + 1 < it->size() && (*it)[i + 1] == '"') {
            p += '"';
            ++i;
            continue;
          }
          break;
        }
        p += (*it)[i];
      }
    }
    // A folder name with no code page 1252 spelling keeps its bytes: it is
    // only shown and compared.
    path = files::FromSystemPath(p).value_or(p);
    return r;
  }
  r.ok = false;
  r.failure = Failure::Other;
  r.info.serverLine = "No folder in the reply to PWD.";
  return r;
}

Result Session::Cd(const std::string& name) {
  if (!IsSafeArgument(name)) return Refuse("the folder name");
  folder_.push_back(name);
  Request q;
  q.url = FolderUrl();
  q.noBody = true;
  Result r = Perform(q);
  if (!r.ok) folder_.pop_back();
  return r;
}

Result Session::MkDir(const std::string& name) {
  if (!IsSafeArgument(name)) return Refuse("the folder name");
  Request q;
  q.url = FolderUrl();
  q.noBody = true;
  q.postQuote = {"MKD " + Wire(name)};
  return Perform(q);
}

Result Session::Delete(const std::string& name) {
  if (!IsSafeArgument(name)) return Refuse("the file name");
  Request q;
  q.url = FolderUrl();
  q.noBody = true;
  q.postQuote = {"DELE " + Wire(name)};
  return Perform(q);
}

Result Session::RmDir(const std::string& name) {
  if (!IsSafeArgument(name)) return Refuse("the folder name");
  Request q;
  q.url = FolderUrl();
  q.noBody = true;
  q.postQuote = {"RMD " + Wire(name)};
  return Perform(q);
}

Result Session::Send(const std::string& localPath, const std::string& name) {
  if (!IsSafeArgument(name)) return Refuse("the file name");
  const int fd = files::OpenForReading(localPath);
  struct stat st {};
  // A size that cannot be read would send a file as empty.
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    const int err = errno;
    if (fd >= 0) ::close(fd);
    Result r;
    r.failure = Failure::Other;
    r.info.serverLine = "Cannot read " + localPath + ": " + files::ErrorText(files::ErrorFromErrno(err));
    return r;
  }
  const std::string wireName = Wire(name);
  std::string part = "." + wireName + ".part";
  const bool viaPart = partRefusal_.empty();
  Request q;
  q.url = FolderUrl() + Escape(Easy(easy_ ? easy_ : (easy_ = curl_easy_init())), viaPart ? part : wireName);
  q.upload = true;
  q.readFd = fd;
  q.uploadSize = st.st_size;
  if (viaPart) q.postQuote = {"RNFR " + part, "RNTO " + wireName};
  Result r = Perform(q);
  ::close(fd);
  if (viaPart && !r.ok && r.failure == Failure::Refused && r.bytes == 0 && r.info.curlCode != CURLE_QUOTE_ERROR) {
    // The server refused the part's name before any byte went: one that
    // refuses every name beginning with "." for writes (pure-ftpd's
    // ProhibitDotFilesWrite) takes the file under its own name, and every
    // later file of the session goes so. Refused that way too, the name
    // itself is what the server will not take: that refusal is the answer.
    // The server's own words, as a box repeats them.
    const std::string refusal = r.info.serverLine.empty() ? r.info.Text() : r.info.serverLine;
    partRefusal_ = refusal;
    Result direct = Send(localPath, name);
    if (direct.ok) {
      direct.note = "the server refused the name " + std::string(".") + name + ".part (" + refusal +
                    "): the file was sent under its own name" + (direct.note.empty() ? "" : "; " + direct.note);
      return direct;
    }
    partRefusal_.clear();
    return direct;
  }
  if (r.failure == Failure::Aborted && !viaPart) {
    // Sent under its own name: what arrived is the file the server holds
    // now, cut short; the next send of the file writes over it.
    r.note = "the send was cut short under the file's own name (the server refuses names beginning with \".\"): " +
             name + " on the server may hold only part of it";
    return r;
  }
  if (r.failure == Failure::Aborted) {
    // The cut-short copy goes, over a connection of its own (the cancel
    // closed the one it came on), from a server that answers within a
    // second: the user asked to stop, not to wait. Whether it answers is
    // asked, never guessed from the data: a slow server still answering
    // moves none while its buffers are full. What stays is a ".part" name,
    // which no visitor reaches and the next send of the file writes over.
    const std::string left = "." + name + ".part";  // as the program spells it, for the log
    Request d;
    d.url = FolderUrl();
    d.noBody = true;
    d.postQuote = {"DELE " + part};
    d.answerWithinMs = kAnswerWaitMs;
    d.timeoutMs = kPartRemovalMs;
    const Result removed = Perform(d);
    if (removed.ok) r.note = "the part sent, " + left + ", was removed from the server";
    else if (removed.failure == Failure::Aborted)
      r.note = "the removal of the part sent was cancelled: it may be left on the server as " + left;
    else if (removed.info.replyCode >= 400)
      r.note = "the server refused to remove the part sent (" + removed.info.Text() + "): it may be left on it as " +
               left;
    else
      r.note = "the server had stopped answering: the part sent may be left on it as " + left +
               " (asked to remove it, the server did not answer within a second)";
    return r;
  }
  if (r.ok && r.bytes != st.st_size) {
    r.ok = false;
    r.failure = Failure::Transient;
    r.info.serverLine = "Only " + std::to_string(r.bytes) + " of " + std::to_string(st.st_size) + " bytes were sent.";
    return r;
  }
  if (viaPart && !r.ok && r.info.curlCode == CURLE_QUOTE_ERROR && r.bytes == st.st_size) {
    // The whole file is there under its ".part" name but the server would
    // not rename over the old copy: remove that, then rename.
    Request d;
    d.url = FolderUrl();
    d.noBody = true;
    d.postQuote = {"*DELE " + wireName, "RNFR " + part, "RNTO " + wireName};
    std::int64_t sent = r.bytes;
    r = Perform(d);
    r.bytes = sent;
    r.note = "renamed after deleting the old copy";
  }
  return r;
}

namespace {
// The text after the code of the last reply line that has it ("213 1234"
// gives "1234"); "" when none has.
std::string ReplyText(const std::vector<std::string>& replies, const char* code) {
  for (auto it = replies.rbegin(); it != replies.rend(); ++it)
    if (it->size() > 4 && it->compare(0, 3, code) == 0 && (*it)[3] == ' ') {
      std::string text = it->substr(4);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      return text;
    }
  return "";
}
// A request that went well but whose reply says nothing of what was asked.
void NoAnswer(Result& r, const std::string& what) {
  r.ok = false;
  r.failure = Failure::Other;
  r.info.serverLine = "No " + what + " in the reply: " + r.info.serverLine;
}
}  // namespace

Result Session::Size(const std::string& name, std::int64_t& size) {
  size = -1;
  if (!IsSafeArgument(name)) return Refuse("the file name");
  Request q;
  q.url = FolderUrl();
  q.noBody = true;
  // Servers give a size in bytes only in binary mode (pyftpdlib, ProFTPD
  // refuse SIZE in ASCII mode, the mode a session starts in).
  q.postQuote = {"TYPE I", "SIZE " + Wire(name)};
  Result r = Perform(q);
  if (!r.ok) return r;
  const std::string digits = ReplyText(q.replies, "213");
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos)
    NoAnswer(r, "size");
  else size = std::stoll(digits);
  return r;
}

Result Session::ModTime(const std::string& name, std::string& time) {
  time.clear();
  if (!IsSafeArgument(name)) return Refuse("the file name");
  Request q;
  q.url = FolderUrl();
  q.noBody = true;
  q.postQuote = {"MDTM " + Wire(name)};
  Result r = Perform(q);
  if (!r.ok) return r;
  time = UtcTimeText(ReplyText(q.replies, "213"));
  if (time.empty()) NoAnswer(r, "time");
  return r;
}

Result Session::Fetch(const std::string& name, std::string& body, std::int64_t maxBytes) {
  body.clear();
  if (!IsSafeArgument(name)) return Refuse("the file name");
  Request q;
  q.url = FolderUrl() + Escape(Easy(easy_ ? easy_ : (easy_ = curl_easy_init())), Wire(name));
  q.keepBody = true;
  // The listing's bounds are the ones a kept body is held to: for this
  // request they are the fetch's own.
  const std::int64_t listingBytes = settings_.maxListingBytes, listingLines = settings_.maxListingLines;
  settings_.maxListingBytes = maxBytes;
  settings_.maxListingLines = maxBytes + 1;
  Result r = Perform(q);
  settings_.maxListingBytes = listingBytes;
  settings_.maxListingLines = listingLines;
  if (q.bodyTooLarge) {
    r.ok = false;
    r.tooLarge = true;
    if (r.failure != Failure::Aborted) {
      r.failure = Failure::Other;
      r.info.serverLine = "Stopped at " + std::to_string(maxBytes) + " bytes: the file is larger than that.";
      r.info.curlCode = 0;
      r.info.curlText.clear();
    }
    return r;
  }
  if (r.ok) body = std::move(q.body);
  return r;
}

Result Session::Receive(const std::string& name, const std::string& localPath) {
  if (!IsSafeArgument(name)) return Refuse("the file name");
  // The local file of that name in any case; a link standing there is
  // replaced by the file received (written aside and renamed over the
  // link), never written through to whatever it points at.
  // The aside is recorded: one left by the end of the program is proved
  // the program's, and removed, at the next start.
  std::string target;
  int err = files::ResolveChecked(localPath, target);
  files::ReplacingFile file;
  if (err == 0) err = file.OpenExact(target, /*flush=*/true, /*record=*/true);
  if (err != 0) {
    Result r;
    r.failure = Failure::Other;
    r.info.serverLine = CannotWriteText(localPath, err);
    return r;
  }
  Request q;
  q.url = FolderUrl() + Escape(Easy(easy_ ? easy_ : (easy_ = curl_easy_init())), Wire(name));
  q.download = &file;
  Result r = Perform(q);
  // A write that failed ends the transfer (libcurl's "failed writing
  // received data", which names neither the file nor the cause): the
  // cause is the write's. The aside goes with the file object; the file
  // that stood there stays as it was.
  if (q.downloadError != 0 && r.failure != Failure::Aborted) err = q.downloadError;
  else if (r.ok) err = file.Commit();
  if (err != 0) {
    r.ok = false;
    r.failure = Failure::Other;
    r.info.serverLine = CannotWriteText(localPath, err);
    r.info.curlCode = 0;
    r.info.curlText.clear();
  }
  return r;
}

}  // namespace platform::ftp
