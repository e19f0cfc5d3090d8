#!/usr/bin/env python3
"""Checks that the includes of src/ point down its layers, on what a build read.

    python3 scripts/check_includes.py [BUILD_DIR]
                              (default: $PLOTWARD_BUILD_DIR, else the checkout's build/)

Prints one line per include (or use of a symbol) that breaks the rule,
    src/lots/frmOwner.cpp:12: #include "../mainwindow/frm1.h": why
    src/lots/lot_view.h:9: Q_MOC_INCLUDE("mainwindow/frm1.h"): why (moc writes it into ...)
    src/lots/logic/lot_rows.cpp:14: uses printing::PrintRunCount(), defined in ...: why
and exits 1 if there is any; 0 when every include is in order; 2 when it
cannot check (no configured Ninja build there, no target graph, a compile
that fails, a dependency list missing, nm missing or not done within its
bound). When compiles are out of date it says how many it builds before it
builds them, and shows Ninja's progress.

The rule. Every folder of src/ has a layer (LAYERS below); a file may include
files of its own folder and of lower layers only. A sibling window folder
includes no file of another outside its logic/ (it opens the other's windows
through the navigator); only mainwindow/ and app/ include mainwindow/ (its
logic too); windowkit/ includes no other window folder. And a file of one
library includes a file of another only when the first links the second,
directly or through others, in the build's own target graph (this between
the libraries of layers 4 to 7, the window logic and the windows):
printing_logic links lots_logic, so the lot logic may not include
printing/logic/ (that would be a circle, and lots_logic's own tests would
not link). A file that
no library lists (a .inc, an .ipp) belongs to the libraries of its folder.
Nothing in src/ reads a file of the checkout outside src/ (the build folder's
generated files apart); files outside the checkout are the system's.

The same rule holds for what each library's objects take from the others
at the link: a symbol one of them uses that only a library it does not link
defines (a call through a declaration of its own, with no include) fails
as the include would.

The mechanism: the build's own records, no second preprocessor.
 1. The target graph: CMake's file-api codemodel, which scripts/build.sh asks
    for (BUILD_DIR/.cmake/api/v1/query/client-plotward): each library, the
    files it lists and the targets it depends on.
 2. The build is brought up to date for every compile of a file in src/
    (Ninja; a no-op right after a build), so the lists below are the ones of
    the tree as it is now.
 3. What each compile read: `ninja -t deps`, the compiler's own dependency
    lists that Ninja keeps for every object, whatever the file's ending and
    however the compiler got there (a macro, a condition, the build's
    definitions, __has_include on the build's include path). Each path is
    resolved with realpath, so a link counts as the file it points to. Every
    file read is judged against the library the compile is for and the
    libraries of the folder the compiled file lives in (a file two libraries
    compile meets the rule under each one's options). The compiles the build
    generates for a library (moc's <library>_autogen/mocs_compilation.cpp)
    are that library's, judged as files of its folder; what a moc file
    includes is judged as the header moc read, so a Q_MOC_INCLUDE is named
    at its line there.
 4. A header is judged through the compiles that read it. The rule is
    transitive (if every "file includes file" keeps it, so does every file
    a compile reads), so a header that a compile of its own library reads
    has its includes judged there, against its own library. A file of src/
    that no compile of its own library reads (an interface header read only
    from above, a file this build does not compile) is preprocessed once on
    its own with a compile command of its library. One limit: an include
    that a header makes only under a macro which a file of a library above
    defines before including it is judged as that library's.
 5. Only where a compile read something it may not, its own compile command
    runs once more with -E -dI, which writes each #include at its line in
    the file that holds it, then the file it entered: that gives the file,
    the line and the include as the compiler read it. An include the
    compiler did not enter again (#pragma once, a guard) is resolved on the
    command's include path as the compiler does it. So a tree that keeps the
    rule costs no preprocessing beyond step 4's files (two in src/ today).
 6. The links: nm reads each object's global symbols (in parallel, each run
    bounded by NM_SECONDS); a name an object leaves undefined that its own
    library does not define, and that only libraries its library does not
    link define (weak definitions, inline functions and templates, apart),
    is named with the first line of the file that mentions it. About two
    seconds on src/.
"""
import concurrent.futures
import glob
import json
import os
import re
import shlex
import subprocess
import sys

# Folder -> layer, from the bottom. A window folder's logic/ is layer 4.
LAYERS = {
    "platform": 0,      # system services
    "core": 1,          # the database
    "mapcompiler": 2,   # the map language compiler
    "render": 3,        # map drawing and hit tests
    # 4: <window folder>/logic, each window folder's widget-free logic
    "windowkit": 5,     # the parts every window shares
    "finddialogs": 6, "panwindow": 6, "pictures": 6, "settings": 6,
    "printing": 6, "lots": 6, "web": 6, "mapeditor": 6,  # sibling window folders
    "mainwindow": 7,    # the main window
    "app": 8,           # the program
}
LOGIC = 4
CPP_ENDINGS = (".h", ".hh", ".hpp", ".hxx", ".h++", ".inc", ".inl", ".ipp", ".tpp", ".tcc",
               ".cpp", ".cc", ".cxx", ".c++", ".c", ".ixx", ".cppm")
ME = "scripts/check_includes.py"
# The steps CMake adds to every Ninja run of a tree with globbed sources.
GLOB_STEP = re.compile(r"Re-checking globbed directories|Re-running CMake")


class CannotCheck(Exception):
    pass


def run(cmd, cwd=None):
    return subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, errors="replace")


def under(path, folder):
    return path == folder or path.startswith(folder + os.sep)


class Build:
    """The build's records: its target graph, its compiles, what each read."""

    def __init__(self, build_dir):
        self.dir = build_dir
        if not os.path.isfile(os.path.join(build_dir, "build.ninja")):
            raise CannotCheck(f"{build_dir} is not a configured Ninja build folder (scripts/build.sh makes one)")
        self.ninja = self.cache_value("CMAKE_MAKE_PROGRAM") or "ninja"
        # The manifest first: a changed CMakeLists.txt or a new file in a
        # globbed folder configures again, which rewrites what is read below.
        self.build(["build.ninja"])
        self.read_codemodel()
        self.read_compiles()

    def cache_value(self, name):
        try:
            with open(os.path.join(self.dir, "CMakeCache.txt"), encoding="utf-8", errors="replace") as f:
                for line in f:
                    if line.startswith(name + ":"):
                        return line.split("=", 1)[1].strip()
        except OSError as e:
            raise CannotCheck(f"cannot read the CMake cache of {self.dir}: {e.strerror}")
        return None

    def build(self, targets, what=None):
        """Brings targets up to date. what, when given, is said first (with
        Ninja's progress after it); the manifest's run (at most CMake
        configuring again, seconds) is quiet."""
        if what:
            sys.stderr.write(f"check_includes: {self.dir} is not up to date: building {what} first "
                             f"({self.ninja} -C {self.dir})\n")
            sys.stderr.flush()
        p = subprocess.Popen([self.ninja, "-C", self.dir] + targets, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, errors="replace")
        output = []
        for line in p.stdout:
            output.append(line)
            if what and line.startswith("[") and not GLOB_STEP.search(line):
                sys.stderr.write("  " + line)
                sys.stderr.flush()
        if p.wait() != 0:
            sys.stderr.write("".join(output))
            raise CannotCheck("the build failed, so what it read is unknown")

    def read_codemodel(self):
        reply = os.path.join(self.dir, ".cmake", "api", "v1", "reply")
        indexes = sorted(glob.glob(os.path.join(reply, "index-*.json")))
        model = None
        if indexes:
            with open(indexes[-1], encoding="utf-8") as f:
                index = json.load(f)
            model = index.get("reply", {}).get("client-plotward", {}).get("codemodel-v2", {}).get("jsonFile")
        if not model:
            raise CannotCheck(f"CMake wrote no target graph into {self.dir}: configure it with scripts/build.sh, "
                              "which asks for one")
        with open(os.path.join(reply, model), encoding="utf-8") as f:
            codemodel = json.load(f)
        self.source = os.path.realpath(codemodel["paths"]["source"])
        self.src = os.path.join(self.source, "src")
        if not os.path.isdir(self.src):
            raise CannotCheck(f"the build's source folder {self.source} has no src/")
        self.targets = {}    # name -> set of the names it depends on
        self.listed = {}     # real path -> set of the libraries that list it
        self.listers = {}    # folder (real path) -> set of the libraries that list a file in it
        ids = {}
        raw = []
        folders = {}         # name -> the folder of each file of src/ it lists
        for t in codemodel["configurations"][0]["targets"]:
            with open(os.path.join(reply, t["jsonFile"]), encoding="utf-8") as f:
                target = json.load(f)
            ids[t["id"]] = t["name"]
            raw.append(target)
        for target in raw:
            name = target["name"]
            self.targets[name] = {ids[d["id"]] for d in target.get("dependencies", []) if d["id"] in ids}
            for s in target.get("sources", []):
                given = os.path.abspath(os.path.join(self.source, s["path"]))
                path = os.path.realpath(given)
                # A link a library lists is a name for a file that belongs to
                # the libraries of its own place.
                if path == given and under(path, self.src):
                    self.listed.setdefault(path, set()).add(name)
                    self.listers.setdefault(os.path.dirname(path), set()).add(name)
                    folders.setdefault(name, []).append(os.path.dirname(path))
        # Each library's folder: where most of the files it lists are. Its
        # generated compiles (moc's) are judged as files of that folder.
        self.home = {n: max(sorted(set(f)), key=f.count) for n, f in folders.items()}
        self.owners = {}     # folder -> the libraries whose folder it is
        for n, h in self.home.items():
            self.owners.setdefault(h, set()).add(n)
        self.reach = {}

    def links(self, a, b):
        """Whether library a links b, directly or through others."""
        if a == b:
            return True
        if a not in self.reach:
            seen, todo = {a}, [a]
            while todo:  # each library once: bounded by their number
                for d in self.targets.get(todo.pop(), ()):
                    if d not in seen:
                        seen.add(d)
                        todo.append(d)
            self.reach[a] = seen
        return b in self.reach[a]

    def read_compiles(self):
        try:
            with open(os.path.join(self.dir, "compile_commands.json"), encoding="utf-8") as f:
                entries = json.load(f)
        except (OSError, ValueError) as e:
            raise CannotCheck(f"cannot read {self.dir}/compile_commands.json: {e}")
        # object (as Ninja names it) -> (target, source real path, argv,
        # directory, the path in src/ the compile is judged as)
        self.compiles = {}
        self.real_dir = os.path.realpath(self.dir)
        for e in entries:
            source = os.path.realpath(os.path.join(e["directory"], e["file"]))
            generated = under(source, self.real_dir)
            if not under(source, self.src) and not generated:
                continue
            argv = shlex.split(e["command"])
            try:
                obj = argv[argv.index("-o") + 1]
            except (ValueError, IndexError):
                raise CannotCheck(f"no object named in the compile of {e['file']}")
            m = re.search(r"CMakeFiles/([^/]+)\.dir/", obj)
            if not m:
                raise CannotCheck(f"no library found in the object name {obj}")
            lib = m.group(1)
            if generated:
                # A compile the build generated (moc's mocs_compilation.cpp,
                # a source a custom command wrote) for a library of src/: it
                # is that library's, and judged as a file of its folder.
                if lib not in self.home:
                    continue
                home = os.path.join(self.home[lib], os.path.basename(source))
            else:
                home = source
            self.compiles[obj] = (lib, source, argv, e["directory"], home)

    def read_deps(self, objects):
        """Object -> (whether Ninja's list is current, the list's time in ns,
        the paths it names as Ninja wrote them); an object Ninja has no list
        for is left out."""
        r = run([self.ninja, "-C", self.dir, "-t", "deps"] + objects)
        if r.returncode != 0:
            raise CannotCheck("ninja -t deps failed: " + r.stderr.strip())
        out, current = {}, None
        for line in r.stdout.splitlines():
            if line.startswith(" "):
                if current is None:
                    raise CannotCheck("ninja -t deps wrote a file before its object")
                out[current][2].append(line.strip())
            elif line:
                obj, _, state = line.partition(": ")
                m = re.search(r"deps mtime (\d+)", state)
                current = obj
                out[obj] = (state.endswith("(VALID)"), int(m.group(1)) if m else 0, [])
        return out

    def out_of_date(self, objects):
        """How many of the objects Ninja would compile again: missing, without
        a current list, or older than a file the list names (what Ninja
        itself decides from; its dry run cannot say, since a tree with
        globbed sources always lists CMake running again first)."""
        lists, times, count = self.read_deps(objects), {}, 0

        def mtime(p):
            if p not in times:
                try:
                    times[p] = os.stat(os.path.join(self.dir, p)).st_mtime_ns
                except OSError:
                    times[p] = None
            return times[p]

        for obj in objects:
            valid, made, paths = lists.get(obj, (False, 0, []))
            built = mtime(obj)
            if not valid or built is None or any(mtime(p) is None or mtime(p) > made for p in paths):
                count += 1
        return count

    def deps(self):
        """Object -> the real paths of every file its compile read."""
        objects = sorted(self.compiles)
        stale = self.out_of_date(objects)
        if stale:
            self.build(objects, f"{stale} of the {len(objects)} compiles of src/'s libraries")
        else:
            self.build(objects)
        lists = self.read_deps(objects)
        out, resolved = {}, {}
        for obj in objects:
            if obj not in lists:
                raise CannotCheck(f"no dependency list for {obj}")
            valid, _, paths = lists[obj]
            if not valid:
                raise CannotCheck(f"no current dependency list for {obj}")
            for p in paths:
                if p not in resolved:
                    resolved[p] = (os.path.realpath(os.path.join(self.dir, p)), os.path.join(self.dir, p))
            out[obj] = [resolved[p] for p in paths]
        return out


class Rule:
    def __init__(self, build):
        self.b = build

    def rel(self, path):
        return os.path.relpath(path, self.b.src)

    def folder(self, path):
        parts = self.rel(path).split(os.sep)
        return parts[0] if len(parts) > 1 else ""

    def layer(self, path):
        parts = self.rel(path).split(os.sep)
        layer = LAYERS.get(parts[0]) if len(parts) > 1 else None
        if layer is not None and 5 <= layer <= 7 and len(parts) > 2 and parts[1] == "logic":
            return LOGIC
        return layer

    def libraries(self, path):
        """The libraries a file of src/ belongs to: those that list it, and
        those whose folder it lives in (a file another library lists is
        still its folder's); a file no library lists belongs to those that
        list a file in its folder or the nearest folder above."""
        listed = self.b.listed.get(path, set())
        d = os.path.dirname(path)
        while under(d, self.b.src):
            if d in self.b.owners:
                return listed | self.b.owners[d]
            if not listed and d in self.b.listers:
                return self.b.listers[d]
            d = os.path.dirname(d)
        return listed

    def desc(self, path):
        f, l = self.folder(path), self.layer(path)
        return {LOGIC: f"{f}/logic (window logic)", 5: f"{f} (the shared window parts)",
                6: f"{f} (a window folder)", 7: f"{f} (the main window)", 8: f"{f} (the program)"}.get(l, f)

    def judge(self, frm, libs, to, opened=None):
        """Why file frm (of the libraries libs) may not read the real path to,
        or None. opened: the path the compiler opened, when it may be a link."""
        b = self.b
        if not under(to, b.src):
            if under(to, b.source) and not under(to, os.path.realpath(b.dir)):
                return "reaches outside the source tree"
            return None
        why = self.why(frm, libs, to)
        if why and opened and os.path.abspath(opened) != to and under(os.path.abspath(opened), b.src):
            why += f" ({self.rel(os.path.abspath(opened))} is a link to {self.rel(to)})"
        return why

    def why(self, frm, libs, to):
        b, what = self.b, self.rel(to)
        fl, tl = self.layer(frm), self.layer(to)
        ff, tf = self.folder(frm), self.folder(to)
        if tl is None:
            return f"the folder {tf or 'src'} has no layer in {ME}"
        if fl is None:
            return None  # the including file's folder is reported on its own
        if ff == tf and (fl == LOGIC) == (tl == LOGIC):
            return None
        if tl > fl:
            return f"{self.desc(frm)} includes {self.desc(to)}, a layer above it"
        if tf == "mainwindow" and ff not in ("mainwindow", "app"):
            return f"{self.desc(frm)} includes {what}; only the main window's folder and the program include mainwindow/"
        if ff == "windowkit" and tl >= LOGIC and tf != "windowkit":
            return f"windowkit includes {what}; the shared window parts include no window folder"
        if fl == tl == 6 and ff != tf:
            return f"{ff} includes {tf}/ outside its logic/; a sibling folder's window opens through the navigator"
        if not (LOGIC <= fl <= 7 and tl >= LOGIC):
            return None
        for a in sorted(libs):
            for t in sorted(self.libraries(to)):
                if not b.links(a, t):
                    circle = f"; {t} links {a}, so this closes a circle" if b.links(t, a) else ""
                    return f"{self.desc(frm)} includes {what}, but {a} does not link {t}{circle}"
        return None


MARKER = re.compile(r'^# (\d+) "((?:[^"\\]|\\.)*)"((?: \d+)*)$')
DIRECTIVE = re.compile(r"^#(include|include_next|import|__include_macros) (.*) /\* clang -E -dI \*/$")


def unescape(s):
    return re.sub(r"\\(.)", r"\1", s)


def search_path(argv, directory):
    """The command's include folders as the compiler searches them: for a
    quoted name (after the including file's folder) and for an angled one."""
    quote, angled, system, after = [], [], [], []
    i = 0
    while i < len(argv):
        a = argv[i]
        for flag, into in (("-iquote", quote), ("-isystem", system), ("-idirafter", after), ("-I", angled)):
            if a == flag and i + 1 < len(argv):
                into.append(os.path.join(directory, argv[i + 1]))
                i += 1
                break
            if a.startswith(flag) and len(a) > len(flag):
                into.append(os.path.join(directory, a[len(flag):]))
                break
        i += 1
    return quote + angled + system + after, angled + system + after


def preprocess(argv, directory, file=None):
    """The compile command argv once more with -E -dI (for file in place of its
    source, when given). Returns (edges, error): each edge (including file as
    the compiler opened it, line, the include as written, the path of the file
    it names or None for a system header)."""
    cmd, i = [], 0
    source = argv[argv.index("-c") + 1]
    while i < len(argv):
        if argv[i] in ("-o", "-MF", "-MT", "-MQ"):
            i += 2
            continue
        if argv[i] in ("-c", "-MD", "-MMD") or argv[i] == source:
            i += 1
            continue
        cmd.append(argv[i])
        i += 1
    cmd += ["-E", "-dI", "-w"] + (["-x", "c++", file] if file else [source])
    r = run(cmd, cwd=directory)
    if r.returncode != 0:
        lines = [l for l in r.stderr.splitlines() if "error" in l] or r.stderr.splitlines() or ["failed"]
        return None, lines[0]
    quoted, angled = search_path(cmd, directory)
    edges, pending, where, at = [], None, None, 0

    def settle(entered):
        nonlocal pending
        if pending:
            inc, line, written = pending
            if entered is None:
                entered = resolve(inc, written)
            edges.append((inc, line, written, entered))
            pending = None

    def resolve(inc, written):
        # Not entered again: found as the compiler finds it.
        name, is_quoted = written[1:-1], written.startswith('"')
        if os.path.isabs(name):
            return name if os.path.isfile(name) else None
        dirs = ([os.path.dirname(os.path.join(directory, inc))] + quoted) if is_quoted else angled
        for d in dirs:
            p = os.path.join(d, name)
            if os.path.isfile(p):
                return p
        return None

    for text in r.stdout.split("\n"):
        m = MARKER.match(text)
        if m:
            flags = m.group(3).split()
            # Flag 1 enters a file, 2 returns from one; a marker without
            # them (or with 3 or 4 alone) only says where the text is from.
            if "1" in flags:
                settle(os.path.join(directory, unescape(m.group(2))))
            elif "2" in flags:
                settle(None)
            where, at = unescape(m.group(2)), int(m.group(1))
            continue
        settle(None)
        d = DIRECTIVE.match(text)
        if d and where is not None and d.group(1) != "include_next":
            pending = (where, at, d.group(2))
        at += 1
    settle(None)
    return edges, None


def moc_include_line(header, written):
    """The line of header's Q_MOC_INCLUDE that asks moc for written, or 0."""
    name = written[1:-1]
    try:
        with open(header, encoding="utf-8", errors="replace") as f:
            for number, text in enumerate(f, 1):
                if "Q_MOC_INCLUDE" in text and name in text:
                    return number
    except OSError:
        pass
    return 0


def check(build_dir):
    b = Build(build_dir)
    rule = Rule(b)
    faults = set()
    deps = b.deps()

    # Every file of src/ in a folder with a layer, and what reads it.
    read_by = {}
    for obj, files in deps.items():
        lib = b.compiles[obj][0]
        for real, _ in files:
            if under(real, b.src):
                read_by.setdefault(real, set()).add(lib)
    own = set()
    for d, dirs, names in os.walk(b.src):
        dirs.sort()
        for n in sorted(names):
            p = os.path.join(d, n)
            if os.path.islink(p) or (not n.endswith(CPP_ENDINGS) and p not in read_by):
                continue
            if rule.layer(p) is None:
                faults.add((rule.rel(p), 0, f"src/{rule.rel(p)}: the folder {rule.folder(p) or 'src'} "
                            f"has no layer in {ME}"))
            else:
                own.add(p)

    # Step 3: each compile's list, judged against the library it is compiled
    # into and the libraries of the folder its file lives in (a file two
    # libraries compile meets the rule under each one's options).
    suspects = []
    for obj in sorted(deps):
        lib, source, argv, directory, home = b.compiles[obj]
        libs = {lib} | rule.libraries(home)
        bad = [(real, opened) for real, opened in deps[obj]
               if real != source and rule.judge(home, libs, real, opened)]
        if bad:
            suspects.append((obj, bad))

    # Step 4: files no compile of their own library reads.
    alone = []
    for p in sorted(own):
        libs = b.listed.get(p) or rule.libraries(p)
        if read_by.get(p, set()) & libs:
            continue
        command = next((b.compiles[o] for o in sorted(b.compiles)
                        if b.compiles[o][0] in libs and b.compiles[o][1] == b.compiles[o][4]), None)
        if command is None:
            faults.add((rule.rel(p), 0, f"src/{rule.rel(p)}: no compile of this build belongs to its folder's "
                        "libraries, so its includes cannot be judged"))
        else:
            alone.append((p, command))

    jobs = [(obj, b.compiles[obj], None) for obj, _ in suspects] + [(p, c, p) for p, c in alone]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        results = list(pool.map(lambda j: preprocess(j[1][2], j[1][3], j[2]), jobs))
    told = set()  # the runs that named a fault
    for (name, command, alone_file), (edges, error) in zip(jobs, results):
        if edges is None:
            if alone_file is None:
                raise CannotCheck(f"the compile of {name} did not run again with -E: {error}")
            faults.add((rule.rel(alone_file), 0, f"src/{rule.rel(alone_file)}: cannot be preprocessed on its own "
                        f"with its library's command: {error}"))
            continue
        lib, directory, home = command[0], command[3], command[4]
        # A file the build generated (moc's) stands for the first file of
        # src/ it includes (the header moc read), else for its compile's
        # place in src/.
        stands = {}
        for inc, line, written, target in edges:
            gen = os.path.realpath(os.path.join(directory, inc))
            if target is not None and under(gen, b.real_dir) and gen not in stands:
                if under(os.path.realpath(target), b.src):
                    stands[gen] = os.path.realpath(target)
        for inc, line, written, target in edges:
            frm = os.path.realpath(os.path.join(directory, inc))
            if target is None:
                continue
            generated = not under(frm, b.src) and under(frm, b.real_dir)
            judged_as = stands.get(frm, home) if generated else frm
            if not under(judged_as, b.src) or rule.layer(judged_as) is None:
                continue
            real = os.path.realpath(target)
            # The file compiled (or the header moc read) is judged as a file
            # of the library it is compiled into, too; a header it reads, as
            # its own folder's (the compile's library links that, or the
            # include of it is the fault).
            libs = rule.libraries(judged_as)
            if generated or frm == command[1]:
                libs = libs | {lib}
            why = rule.judge(judged_as, libs, real, target)
            if not why:
                continue
            told.add(name)
            if not generated:
                faults.add((rule.rel(frm), line, f"src/{rule.rel(frm)}:{line}: #include {written}: {why}"))
                continue
            at = moc_include_line(judged_as, written) if judged_as in stands.values() else 0
            made = os.path.relpath(frm, b.real_dir)
            if at:
                faults.add((rule.rel(judged_as), at, f"src/{rule.rel(judged_as)}:{at}: Q_MOC_INCLUDE({written}): "
                            f"{why} (moc writes it into {made}, compiled into {lib})"))
            else:
                faults.add((rule.rel(judged_as), line, f"{made}:{line}: #include {written}: {why} "
                            f"(a file the build generated for {lib}, judged as src/{rule.rel(judged_as)})"))
    # A compile that read what it may not always holds an include that breaks
    # the rule (the rule is transitive); should its run name none, the
    # compile's own findings stand.
    for obj, bad in suspects:
        if obj in told:
            continue
        lib, source, home = b.compiles[obj][0], b.compiles[obj][1], b.compiles[obj][4]
        for real, opened in bad:
            what = f"src/{rule.rel(real)}" if under(real, b.src) else real
            faults.add((rule.rel(home), 0, f"src/{rule.rel(home)}: reads {what}: "
                        f"{rule.judge(home, {lib} | rule.libraries(home), real, opened)} (compiled into {lib})"))

    symbols = check_links(b, rule, faults)
    summary = (f"{len(deps)} compiles of src/ and {symbols} symbols their objects use from one another, "
               f"and {len(alone)} file(s) no compile of their library reads, "
               f"read on their own ({', '.join(rule.rel(p) for p, _ in alone) or 'none'})")
    return [f[2] for f in sorted(faults)], summary


NM_SECONDS = 120  # the bound of one nm run over a few dozen objects


def check_links(b, rule, faults):
    """What each library's objects take from the others, read with nm: a
    symbol one of its objects uses and leaves undefined, which only libraries
    it does not link define, breaks the rule as an include would (a call
    through a declaration of its own needs no include). Adds the faults;
    returns how many such symbols were found in another library."""
    objects = sorted(b.compiles)
    chunks = [objects[i:i + 48] for i in range(0, len(objects), 48)]

    def nm(chunk):
        try:
            return subprocess.run(["nm", "-A", "-P", "-g"] + chunk, cwd=b.dir, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, errors="replace", timeout=NM_SECONDS)
        except subprocess.TimeoutExpired:
            raise CannotCheck(f"nm did not read {len(chunk)} objects within {NM_SECONDS} s")
        except OSError as e:
            raise CannotCheck(f"nm cannot run ({e.strerror}); binutils has it")

    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        runs = list(pool.map(nm, chunks))
    used = {}       # object -> the names it leaves undefined
    defined = {}    # library -> every name its objects define
    strong = {}     # name -> [(library, object)] that define it, weak ones apart
    for r in runs:
        if r.returncode != 0:
            raise CannotCheck("nm failed: " + (r.stderr.strip().splitlines() or ["no reason given"])[0])
        for line in r.stdout.splitlines():
            obj, _, rest = line.partition(": ")
            fields = rest.split()
            if obj not in b.compiles or len(fields) < 2:
                continue
            name, kind = fields[0], fields[1]
            lib = b.compiles[obj][0]
            if kind == "U":
                used.setdefault(obj, set()).add(name)
            else:
                defined.setdefault(lib, set()).add(name)
                if kind not in ("W", "V", "w", "v"):
                    strong.setdefault(name, []).append((lib, obj))
    across, broken = 0, []
    for obj in objects:
        lib = b.compiles[obj][0]
        for name in sorted(used.get(obj, ())):
            if name in defined.get(lib, ()) or name not in strong:
                continue
            across += 1
            if not any(b.links(lib, d) for d, _ in strong[name]):
                broken.append((obj, name, sorted(strong[name])[0]))
    if not broken:
        return across
    plain = demangle([name for _, name, _ in broken])
    for obj, name, (d, where) in broken:
        lib, home = b.compiles[obj][0], b.compiles[obj][4]
        shown = plain.get(name, name)
        line = first_mention(b.compiles[obj][1], shown)
        circle = f"; {d} links {lib}, so this closes a circle" if b.links(d, lib) else ""
        at = f":{line}" if line else ""
        faults.add((rule.rel(home), line, f"src/{rule.rel(home)}{at}: uses {shown}, defined in "
                    f"src/{rule.rel(b.compiles[where][4])} of {d}, but {lib} does not link {d}{circle}"))
    return across


def demangle(names):
    """Mangled name -> its C++ spelling (c++filt, once); names it cannot read stay."""
    try:
        r = subprocess.run(["c++filt"], input="\n".join(names) + "\n", stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, text=True, errors="replace", timeout=NM_SECONDS)
    except (OSError, subprocess.TimeoutExpired):
        return {}
    out = r.stdout.splitlines()
    return dict(zip(names, out)) if r.returncode == 0 and len(out) == len(names) else {}


def first_mention(path, shown):
    """The first line of path that names the symbol shown (its last name, as a
    call or a declaration writes it), or 0."""
    text = re.sub(r"^(vtable|typeinfo|typeinfo name|VTT|guard variable) for ", "", shown)
    text = text.split("(", 1)[0]
    while text.endswith(">"):  # template arguments
        depth, i = 0, len(text) - 1
        while i >= 0:
            depth += {">": 1, "<": -1}.get(text[i], 0)
            if depth == 0:
                break
            i -= 1
        text = text[:max(i, 0)]
    ident = text.rsplit("::", 1)[-1].strip()
    if not re.fullmatch(r"[A-Za-z_]\w*", ident):
        return 0
    pattern = re.compile(r"\b" + re.escape(ident) + r"\b")
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                if pattern.search(line):
                    return number
    except OSError:
        pass
    return 0


def main(argv):
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(argv) > 2:
        sys.stderr.write("usage: python3 scripts/check_includes.py [BUILD_DIR]\n")
        return 2
    build_dir = os.path.abspath(argv[1] if len(argv) > 1 else
                                os.environ.get("PLOTWARD_BUILD_DIR") or os.path.join(here, "build"))
    try:
        faults, summary = check(build_dir)
    except CannotCheck as e:
        sys.stderr.write(f"check_includes: cannot check: {e}\n")
        return 2
    except (OSError, ValueError, KeyError, IndexError) as e:
        sys.stderr.write(f"check_includes: cannot check: the build's records in {build_dir} cannot be read: {e!r}\n")
        return 2
    for f in faults:
        print(f)
    if faults:
        sys.stderr.write(f"check_includes: {len(faults)} fault(s) against the layers, judged on {summary}\n")
        return 1
    sys.stderr.write(f"check_includes: the layers hold, judged on {summary}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
