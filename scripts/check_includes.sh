#!/usr/bin/env bash
# Checks that the includes of a source tree point down its layers:
#   bash scripts/check_includes.sh [SRC_DIR]      (default: the checkout's src)
# Prints one line per include that breaks the rule, as
#   file:line: #include X: why
# and exits 1 if there is any; exits 0 when every include is in order, 2 when
# it cannot check: SRC_DIR is not a folder or has no CMakeLists.txt, there is
# no g++, or a preprocessor run did not finish.
#
# Every folder of src/ has a layer; a file may include headers of its own
# folder and of lower layers only:
#   0 platform                     system services
#   1 core                         the database
#   2 mapcompiler                  the map language compiler
#   3 render                       map drawing and hit tests
#   4 <window folder>/logic        each window folder's widget-free logic
#   5 windowkit                    the parts every window shares
#   6 finddialogs panwindow pictures settings printing lots web mapeditor
#                                  the sibling window folders
#   7 mainwindow                   the main window
#   8 app                          the program
# A sibling window folder includes no header of another outside its logic/
# (it opens the other's windows through the navigator); only mainwindow and
# app include mainwindow/ (its logic too); windowkit (its logic too) includes
# no other window folder. Between the libraries of layers 4 to 7 (the logic
# libraries <folder>_logic and the window libraries <folder>) an include
# needs a link: a file of one library includes a header of another only when
# SRC_DIR/CMakeLists.txt links the first to the second, directly or through
# other libraries. So printing_logic, which links lots_logic, may include the
# lot logic, and the lot logic may not include printing_logic's (that would
# be a circle, and lots_logic's own tests, which link lots_logic alone, would
# not link). The links are read from target_link_libraries() lines, with
# set(), list(APPEND|REMOVE_ITEM), foreach() and function() bodies worked
# through as CMake does; if() is not evaluated, every branch counts.
#
# The includes are the compiler's, not a scan of the text: every source and
# header under SRC_DIR is run through g++'s preprocessor on its own (-E with
# -dI, which writes out each #include as the preprocessor read it, and the
# line markers, which say where each included file was found), with SRC_DIR
# on the include path as in the build. -fdirectives-only leaves the text
# between the directives unexpanded; the directives themselves, an
# #include's macros and #if among them, are read in full. So an include
# spelled by a macro, split over lines, with a comment inside or as
# %:include counts as the compiler reads it, and an include the compiler
# skips (#if 0) does not. Only a file's own includes count for it; each
# header is checked on its own.
#
# The system's headers are not read: the rule is about the tree's headers,
# and reading the C++ library and Qt again for every file took nearly all
# the time. The preprocessor runs with no system folders (-nostdinc
# -nostdinc++, no pkg-config folders), and every header that is not in the
# tree is an empty stand-in: the <...> names the tree's directives spell
# out get theirs in one shared folder before any file runs. So the
# macros of system headers are not seen: an include whose spelling or #if
# depends on one (say, under #ifdef __GLIBC__, which <features.h> defines)
# is judged without it. The tree's own includes of its headers do not
# depend on them (core/tablegrid.cpp's #ifdef __GLIBC__ guards <malloc.h>
# alone; __SSE2__ and the like come from the compiler, which still defines
# them). An include of a system header is not the tree's: its name is no
# file under SRC_DIR and starts with no folder that has a layer.
#
# A quoted include found beside the file but outside SRC_DIR is a fault. A
# header nowhere on the path the shared stand-ins did not foresee (a name
# a macro spells, a generated header, a typo) gets an empty stand-in in a
# folder of the file's own and the preprocessor runs again, as -MG lets a
# dependency list go past it. Either way a stand-in's name is resolved as
# written ("x" beside the file first, then under SRC_DIR), and a name that
# climbs out of SRC_DIR is a fault. Any other preprocessor error is a fault:
# the file's includes cannot be read past it. A folder without a layer here
# is itself a fault, so a new folder gets its place in this list. One g++
# preprocesses a batch of sixteen files, each on its own, the batches in
# parallel, one per processor; what time is left is mostly g++ starting its
# preprocessor once per file.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
src="${1:-$here/src}"
if [[ ! -d "$src" ]]; then
  echo "check_includes: no such folder: $src" >&2
  exit 2
fi
src="$(cd "$src" && pwd -P)"
if [[ ! -f "$src/CMakeLists.txt" ]]; then
  echo "check_includes: no CMakeLists.txt in $src: the links between its libraries come from there" >&2
  exit 2
fi
if ! command -v g++ >/dev/null; then
  echo "check_includes: no g++: the includes are read through its preprocessor" >&2
  exit 2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/failed" "$work/pp"
# Stand-ins for headers the preprocessor cannot find: those of the <...>
# names the tree spells out in one shared folder, made before any file runs;
# any other in a folder of each file's own (so that no file's __has_include
# sees another's), eight folders deep, so that a missing "../../x.h" still
# lands inside. The per-file folders are named by a path with a "/" in it
# turned to "%", so none is the shared one.
missing_root="$work/missing"
shared="$missing_root/system"

# The folders with a layer, one per line, as layer, folder. A window folder's
# logic/ is layer 4.
layers='0 platform
1 core
2 mapcompiler
3 render
5 windowkit
6 finddialogs
6 panwindow
6 pictures
6 settings
6 printing
6 lots
6 web
6 mapeditor
7 mainwindow
8 app'

# Every file of the tree, by its path under SRC_DIR: a quoted include the
# preprocessor did not enter again (#pragma once) resolves to one of these
# or is not the tree's.
(cd "$src" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/files"
# The sources and headers in folders with a layer; the rest are listed for
# the faults of their folder alone.
(cd "$src" && find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.hh' -o -name '*.cpp' -o -name '*.cc' \
  -o -name '*.cxx' -o -name '*.inl' -o -name '*.ipp' \) | sed 's|^\./||' | LC_ALL=C sort) >"$work/sources"
awk -v layers="$layers" '
BEGIN { n = split(layers, l, "\n"); for (i = 1; i <= n; i++) { split(l[i], p, " "); known[p[2]] = 1 } }
index($0, "/") && (substr($0, 1, index($0, "/") - 1) in known)
' "$work/sources" >"$work/checked"

# The shared stand-ins: every <...> name in a directive of a checked file
# that is not a file under SRC_DIR (-I SRC_DIR finds those first) and does
# not climb. A name this misses (spelled by a macro, split over lines), or
# one that cannot be both a file and another's folder, falls to the per-file
# stand-ins below. A file that cannot be read here is read again by its
# preprocessor run, which then fails as a fault of its own.
mkdir -p "$shared"
(cd "$src" && tr '\n' '\0' <"$work/checked" | xargs -0 -r cat -- 2>/dev/null || true) |
  LC_ALL=C sed -n 's/^[[:space:]]*\(#\|%:\)[[:space:]]*\(include\|include_next\|import\)[[:space:]]*<\([^>]*\)>.*$/\3/p' |
  LC_ALL=C sort -u | awk -v files="$work/files" '
BEGIN { while ((getline f <files) > 0) tree[f] = 1 }
$0 != "" && !($0 in tree) && $0 !~ /^\// && ("/" $0 "/") !~ /\/\.\.?\// && !/\/\// && !/\/$/
' >"$work/system_names"
(cd "$shared" && while IFS= read -r name; do
  if [[ "$name" == */* ]]; then mkdir -p -- "${name%/*}" 2>/dev/null || continue; fi
  : >"$name" 2>/dev/null || true
done <"$work/system_names")

# The links between the libraries, one "library linked" pair per line.
awk '
# CMakeLists.txt as a list of commands: cmd[i] its name, arg[i] its words.
function words(s, out,    n, w, c, q, i) {
  n = 0; w = ""; q = 0
  for (i = 1; i <= length(s); i++) {
    c = substr(s, i, 1)
    if (c == "\"") { q = !q; continue }
    if (!q && (c == " " || c == "\t" || c == ";")) {
      if (w != "") out[++n] = w
      w = ""
      continue
    }
    w = w c
  }
  if (w != "") out[++n] = w
  return n
}
# ${NAME} replaced by its value, innermost first.
function expand(s,    name, b) {
  while (match(s, /\$\{[A-Za-z0-9_]*\}/)) {
    name = substr(s, RSTART + 2, RLENGTH - 3)
    s = substr(s, 1, RSTART - 1) val[name] substr(s, RSTART + RLENGTH)
  }
  return s
}
function skip_block(i, opening, closing,    depth) {
  depth = 1
  for (i++; i <= ncmd; i++) {
    if (cmd[i] == opening) depth++
    else if (cmd[i] == closing && --depth == 0) return i
  }
  return ncmd
}
function run(from, to,    i, n, w, k, m, end, items, rest, saved, p, j, iv) {
  for (i = from; i <= to; i++) {
    if (cmd[i] == "function" || cmd[i] == "macro") {
      end = skip_block(i, cmd[i], "end" cmd[i])
      n = words(arg[i], w)
      fstart[w[1]] = i + 1; fend[w[1]] = end - 1; fparams[w[1]] = ""
      for (k = 2; k <= n; k++) fparams[w[1]] = fparams[w[1]] " " w[k]
      i = end
      continue
    }
    n = words(expand(arg[i]), w)
    if (cmd[i] == "set" && n >= 1) {
      val[w[1]] = ""
      for (k = 2; k <= n && w[k] != "CACHE" && w[k] != "PARENT_SCOPE"; k++) val[w[1]] = val[w[1]] (k > 2 ? ";" : "") w[k]
    } else if (cmd[i] == "list" && n >= 2 && w[1] == "APPEND") {
      for (k = 3; k <= n; k++) val[w[2]] = val[w[2]] (val[w[2]] != "" ? ";" : "") w[k]
    } else if (cmd[i] == "list" && n >= 2 && w[1] == "REMOVE_ITEM") {
      m = words(val[w[2]], items); rest = ""
      for (j = 1; j <= m; j++) {
        for (k = 3; k <= n && w[k] != items[j]; k++) {}
        if (k > n) rest = rest (rest != "" ? ";" : "") items[j]
      }
      val[w[2]] = rest
    } else if (cmd[i] == "foreach") {
      end = skip_block(i, "foreach", "endforeach")
      iv = w[1]; rest = ""
      for (k = 2; k <= n; k++) {
        if (w[k] == "IN" || w[k] == "ITEMS") continue
        if (w[k] == "LISTS") { for (k++; k <= n; k++) rest = rest ";" val[w[k]]; break }
        rest = rest ";" w[k]
      }
      m = words(rest, items)
      saved = val[iv]
      for (j = 1; j <= m; j++) { val[iv] = items[j]; run(i + 1, end - 1) }
      val[iv] = saved
      i = end
    } else if (cmd[i] == "target_link_libraries" && n >= 2) {
      for (k = 2; k <= n; k++) {
        if (w[k] ~ /^(PUBLIC|PRIVATE|INTERFACE|LINK_PUBLIC|LINK_PRIVATE|LINK_INTERFACE_LIBRARIES)$/) continue
        if (index(w[k], "::") || index(w[k], "$<") || index(w[k], "-")) continue
        print w[1], w[k]
      }
    } else if (cmd[i] in fstart) {
      # A call: the parameters and ARGN bound for the body, then restored.
      m = words(fparams[cmd[i]], p)
      saved = ""
      for (k = 1; k <= m; k++) { saved = saved SUBSEP val[p[k]]; val[p[k]] = (k <= n ? w[k] : "") }
      saved = saved SUBSEP val["ARGN"]
      val["ARGN"] = ""
      for (k = m + 1; k <= n; k++) val["ARGN"] = val["ARGN"] (k > m + 1 ? ";" : "") w[k]
      run(fstart[cmd[i]], fend[cmd[i]])
      j = split(saved, items, SUBSEP)
      for (k = 1; k <= m; k++) val[p[k]] = items[k + 1]
      val["ARGN"] = items[m + 2]
    }
  }
}
{
  # A comment runs from # outside quotes to the end of the line.
  line = $0; q = 0
  for (i = 1; i <= length(line); i++) {
    c = substr(line, i, 1)
    if (c == "\\") { i++; continue }
    if (c == "\"") q = !q
    else if (c == "#" && !q) { line = substr(line, 1, i - 1); break }
  }
  text = text " " line
}
END {
  # Each command: a name, "(", its arguments up to the matching ")".
  while (match(text, /[A-Za-z_][A-Za-z0-9_]*[ \t]*\(/)) {
    name = substr(text, RSTART, RLENGTH - 1)
    sub(/[ \t]+$/, "", name)
    text = substr(text, RSTART + RLENGTH)
    depth = 1; q = 0
    for (i = 1; i <= length(text) && depth > 0; i++) {
      c = substr(text, i, 1)
      if (c == "\\") { i++; continue }
      if (c == "\"") q = !q
      else if (!q && c == "(") depth++
      else if (!q && c == ")") depth--
    }
    cmd[++ncmd] = tolower(name)
    arg[ncmd] = substr(text, 1, i - 2)
    text = substr(text, i)
  }
  run(1, ncmd)
}
' "$src/CMakeLists.txt" | LC_ALL=C sort -u >"$work/links"

# The preprocessor's outputs (pp/*.i, below) are read in one pass: each
# file's own includes go to includes, one per line as "file TAB line TAB name TAB where", where is
# "tree:PATH" for a file under SRC_DIR, "outside:PATH" for one elsewhere,
# "missing" for a stand-in and "" for a header the preprocessor did not
# enter again (#pragma once). Each "# N "file" flags" line marker of the
# output says which file and line the text after it is from (flag 1:
# entering an included file); -dI writes each #include directive on its
# own line, followed at once by the marker that enters the file it names,
# if it is entered. grep passes on the markers and directives alone, as
# "OUTPUT.i:LINE:TEXT" with their line in the output file (most of the
# output is the compiler's predefined macros and the tree's headers' text);
# a line's place in its file is its marker's line plus the output lines
# between them. Which file of OUTPUT a line is from: the files OUTPUT.list
# names, in order, each opened by the marker entering "start".
extract='
function unescape(s) { gsub(/\\\\/, "\001", s); gsub(/\\"/, "\"", s); gsub(/\001/, "\\", s); return s }
function normalise(path,    parts, n, i, out, k, s) {
  n = split(path, parts, "/")
  k = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "" || parts[i] == ".") continue
    if (parts[i] == "..") { if (k > 0) k--; continue }
    out[++k] = parts[i]
  }
  s = ""
  for (i = 1; i <= k; i++) s = s "/" out[i]
  return s
}
function where(path,    p) {
  p = normalise(path)
  if (index(p, missing "/") == 1) return "missing"
  if (index(p, src "/") == 1) return "tree:" substr(p, length(src) + 2)
  return "outside:" p
}
function flush(to) {
  if (pending) print rel "\t" pline "\t" pname "\t" to
  pending = 0
}
BEGIN { while ((getline line_ <checked) > 0) name_of[++n] = line_ }
{
  out = substr($0, 1, index($0, ".i:") - 1)
  $0 = substr($0, index($0, ".i:") + 3)
  if (out != out_name) {
    # The next output file: the files it holds, in their order.
    flush("")
    tu_check()
    out_name = out; tus = 0; tu = 0; delete held
    list = pp "/" out ".list"
    while ((getline line_ <list) > 0) held[++tus] = line_
    close(list)
    last = 0; cur = ""; rel = ""; main = ""
  }
  at = substr($0, 1, index($0, ":") - 1) + 0
  text = substr($0, index($0, ":") + 1)
  # Text between this line and the last: no marker entered the header.
  if (at != last + 1) flush("")
  last = at
}
text ~ /^# [0-9]+ "/ {
  split(text, f, " ")
  rest = substr(text, length(f[2]) + 4)
  match(rest, /^"([^"\\]|\\.)*"/)
  file = unescape(substr(rest, 2, RLENGTH - 2))
  flags = " " substr(rest, RLENGTH + 2) " "
  if (file == start && index(flags, " 1 ")) {
    # The stand-in every run includes first: the next file of the output.
    flush("")
    tu++
    rel = name_of[held[tu]]; main = src "/" rel
    expect = 1
    next
  }
  if (pending && index(flags, " 1 ")) flush(where(file))
  else if (pending && flags != "  ") flush("")
  cur = file
  base = f[2] - at - 1
  # The first file after the stand-in is the one the list names.
  if (expect && substr(file, 1, 1) != "<") {
    if (file != main) unread = unread " " out_name ".i"
    expect = 0
  }
  next
}
{
  flush("")
  if (cur == main && match(text, /^(#|%:)[ \t]*(include|include_next|import)[ \t]*/)) {
    pending = 1
    pline = base + at
    pname = substr(text, RLENGTH + 1)
  }
}
# Every file an output holds has to be in it, and none more.
function tu_check() {
  if (out_name != "" && (tu != tus || expect)) unread = unread " " out_name ".i"
  seen += tu
}
END {
  flush("")
  tu_check()
  if (seen != n || unread != "") {
    printf "check_includes: the preprocessor'"'"'s output does not hold every file (%d of %d;%s)\n", seen, n, unread >"/dev/stderr"
    exit 3
  }
}
'
# The files through the preprocessor, a batch at a time: one g++ for the
# batch (it runs the preprocessor once per file, each on its own), its
# output to pp/bN.i (N its first file's number) and the files' numbers, in
# order, to pp/bN.list. Each
# run includes the empty file "start" first (-include), so the line marker
# entering it opens the next file's output. If the batch fails, each of its
# files runs alone (pp/sN.i), with stand-ins made for it as it needs them.
preprocess_batch() {
  local id="b$1" n
  local -a files=()
  : >"$work/pp/$id.list"
  while (($# >= 2)); do
    files+=("$src/$2")
    echo "$1" >>"$work/pp/$id.list"
    shift 2
  done
  if run_cpp "${files[@]}" >"$work/pp/$id.i" 2>/dev/null; then
    return 0
  fi
  rm -f "$work/pp/$id.i"
  while IFS= read -r n; do
    preprocess "$n" "$(sed -n "${n}p" "$work/checked")"
  done <"$work/pp/$id.list"
  rm -f "$work/pp/$id.list"
}
# One file alone, to pp/sN.i.
preprocess() {
  local n="$1" rel="$2" key="${2//\//%}" name stub tries=0
  local missing="$missing_root/$key/s/s/s/s/s/s/s/s"
  local pp="$work/pp/s$n.i" err="$work/pp/$$.err" tried="$work/pp/$$.tried"
  echo "$n" >"$work/pp/s$n.list"
  until run_cpp -idirafter "$missing" "$src/$rel" >"$pp" 2>"$err"; do
    # A header nowhere on the path: an empty stand-in, and once more.
    name="$(sed -n 's/^.*: fatal error: \(.*\): No such file or directory$/\1/p' "$err" | head -n 1)"
    stub="$(realpath -m -- "$missing/$name")"
    if [[ -z "$name" || "$stub" != "$missing_root/$key"/* ]] || ((++tries > 100)) ||
       grep -qxF -- "$name" "$tried" 2>/dev/null; then
      # Some other error, or one the stand-in did not mend: a fault, told by
      # its place in the tree; the includes before it still count.
      name="$(grep -m1 -E ': (fatal )?error: ' "$err" | sed "s|^$src/||")"
      printf '%s\t%s \n' "$rel" "${name:-the preprocessor failed}" >"$work/failed/$n"
      break
    fi
    echo "$name" >>"$tried"
    mkdir -p -- "$(dirname -- "$missing/$name")"
    : >"$missing/$name"
  done
  rm -f "$err" "$tried"
}
# The preprocessor with no system folders: every header outside the tree
# is a stand-in. The files' paths are absolute, so none reads as an option.
run_cpp() {
  LC_ALL=C g++ -std=c++20 -w -E -fdirectives-only -dI -nostdinc -nostdinc++ -I"$src" -include "$work/start" \
    -idirafter "$shared" -x c++ "$@"
}
export -f run_cpp preprocess preprocess_batch
: >"$work/start"
export src work missing_root shared
# Each file as its number and its path, sixteen files a batch.
if ! awk '{ printf "%d%c%s%c", NR, 0, $0, 0 }' "$work/checked" |
    xargs -0 -r -n 32 -P "$(nproc 2>/dev/null || echo 2)" bash -c 'preprocess_batch "$@"' _; then
  echo "check_includes: a preprocessor run did not finish; the includes are unread" >&2
  exit 2
fi
# grep finding no line in a batch is no error; one it cannot read is.
if ! (cd "$work/pp" && find . -name '*.i' -print0 |
      xargs -0 -r bash -c 'LC_ALL=C grep -H -n -E "$0" -- "$@"; (($? <= 1))' \
        '^(# [0-9]+ "|(#|%:)[[:space:]]*(include|include_next|import))') |
    awk -v checked="$work/checked" -v src="$src" -v missing="$missing_root" -v pp="$work/pp" \
      -v start="$work/start" "$extract" |
    LC_ALL=C sort -t "$(printf '\t')" -k1,1 -k2,2n >"$work/includes"; then
  echo "check_includes: the preprocessor's output could not be read; the includes are unread" >&2
  exit 2
fi

# awk reads the layers, the file list, the links, the preprocessor failures,
# then the includes; it prints the faults.
status=0
cat "$work/failed"/* >"$work/failures" 2>/dev/null || true
awk -F '\t' -v layers="$layers" -v src="$src" '
function folder_layer(f) { return (f in layer) ? layer[f] : -1 }
# The layer of a path under SRC_DIR: its first folder, or 4 for a window
# folder'"'"'s logic/. -1 for a folder without a layer, -2 for a file at the top.
function layer_of(path,    parts, n) {
  n = split(path, parts, "/")
  if (n < 2) return -2
  if (parts[2] == "logic" && n > 2 && layer[parts[1]] >= 5 && layer[parts[1]] <= 7) return 4
  return folder_layer(parts[1])
}
function top(path) { return substr(path, 1, index(path, "/") - 1) }
function is_logic(path,    parts, n) {
  n = split(path, parts, "/")
  return n > 2 && parts[2] == "logic"
}
# The library a file of layers 4 to 7 builds into.
function library(path) { return top(path) (layer_of(path) == 4 ? "_logic" : "") }
# "a/b/../c/./d" -> "a/c/d"; "" when the path climbs out of the tree.
function normalise(path,    parts, n, i, out, k, s) {
  n = split(path, parts, "/")
  k = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "" || parts[i] == ".") continue
    if (parts[i] == "..") {
      if (k == 0) return ""
      k--
      continue
    }
    out[++k] = parts[i]
  }
  s = ""
  for (i = 1; i <= k; i++) s = s (i > 1 ? "/" : "") out[i]
  return s
}
function dir_of(path) { return (index(path, "/") ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "") }
# What a layer is, for the messages.
function desc(f, l) {
  return l == 4 ? f "/logic (window logic)" : l == 5 ? f " (the shared window parts)" : \
         l == 6 ? f " (a window folder)" : l == 7 ? f " (the main window)" : l == 8 ? f " (the program)" : f
}
function fault(why) {
  printf "%s:%d: #include %s: %s\n", rel, at, written, why
  faults++
}
# Whether library a links b, directly or through others.
function links(a, b,    queue, seen, head, tail, x, n, i, next_) {
  if (a == b) return 1
  if ((a, b) in reach) return reach[a, b]
  head = 1; tail = 1; queue[1] = a; seen[a] = 1
  while (head <= tail) {
    x = queue[head++]
    n = split(linked[x], next_, " ")
    for (i = 1; i <= n; i++) if (!(next_[i] in seen)) { seen[next_[i]] = 1; queue[++tail] = next_[i] }
  }
  reach[a, b] = (b in seen)
  return reach[a, b]
}
BEGIN {
  n = split(layers, l, "\n")
  for (i = 1; i <= n; i++) { split(l[i], p, " "); layer[p[2]] = p[1] + 0 }
}
FILENAME == ARGV[1] { tree[$0] = 1; next }
FILENAME == ARGV[2] { split($0, p, " "); linked[p[1]] = linked[p[1]] " " p[2]; next }
FILENAME == ARGV[3] {
  # Every source of a folder without a layer, once.
  rel = $0
  if (layer_of(rel) == -1) {
    printf "%s: the folder %s has no layer in scripts/check_includes.sh\n", rel, top(rel)
    faults++
  }
  next
}
FILENAME == ARGV[4] {
  printf "%s: %s(its includes cannot be read past this)\n", $1, $2
  faults++
  next
}
{
  rel = $1; at = $2; written = $3; found = $4
  here_layer = layer_of(rel)
  quoted = substr(written, 1, 1) == "\""
  name = substr(written, 2, length(written) - 2)
  target = ""
  if (found ~ /^tree:/) {
    target = substr(found, 6)
  } else if (found ~ /^outside:/) {
    # Found beside the including file, yet outside SRC_DIR.
    if (quoted && substr(found, 9) == "/" normalise(substr(src, 2) "/" dir_of(rel) "/" name)) {
      fault("reaches outside the source tree")
    }
    next
  } else {
    # Not entered again, or a stand-in: the name, resolved as the compiler
    # would. A header the tree lacks still names its folder.
    beside = dir_of(rel)
    beside = normalise((beside == "" ? "" : beside "/") name)
    under = normalise(name)
    if (quoted && substr(name, 1, 1) == "/") next
    if (quoted && beside != "" && (beside in tree)) target = beside
    else if (under != "" && (under in tree)) target = under
    else if (quoted && beside == "" && under == "") { fault("reaches outside the source tree"); next }
    else if (found == "missing" && quoted && index(name, "../") && beside != "" && folder_layer(top(beside)) >= 0) target = beside
    else if (found == "missing" && under != "" && folder_layer(top(under)) >= 0) target = under
  }
  if (target == "") next
  to = top(target)
  from = top(rel)
  if (to == from && is_logic(target) == is_logic(rel)) next
  to_layer = layer_of(target)
  if (to_layer == -1) { fault("the folder " to " has no layer in scripts/check_includes.sh"); next }
  if (to_layer == -2) next
  if (to_layer > here_layer) {
    fault(desc(from, here_layer) " includes " desc(to, to_layer) ", a layer above it")
  } else if (to == "mainwindow" && from != "mainwindow" && from != "app") {
    fault(desc(from, here_layer) " includes " target "; only the main window'"'"'s folder and the program include mainwindow/")
  } else if (from == "windowkit" && to_layer >= 4 && to != "windowkit") {
    fault("windowkit includes " target "; the shared window parts include no window folder")
  } else if (to_layer == here_layer && here_layer == 6 && to != from) {
    fault(from " includes " to "/ outside its logic/; a sibling folder'"'"'s window opens through the navigator")
  } else if (here_layer >= 4 && here_layer <= 7 && to_layer >= 4 && !links(library(rel), library(target))) {
    fault(desc(from, here_layer) " includes " target ", but " library(rel) " does not link " library(target) \
          " in CMakeLists.txt" (links(library(target), library(rel)) ? "; " library(target) " links " library(rel) ", so this closes a circle" : ""))
  }
}
END { if (faults) exit 1 }
' "$work/files" "$work/links" "$work/sources" "$work/failures" "$work/includes" >"$work/out" || status=$?
cat "$work/out"
if [[ $status -ne 0 || -s "$work/out" ]]; then
  echo "check_includes: $(wc -l <"$work/out") fault(s) against the layers in $src" >&2
  exit 1
fi
