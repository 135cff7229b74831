#!/usr/bin/env python3
"""Plants small faults in a copy of the tree, one at a time, and tells which
ones the tests catch.

Each fault in scripts/mutations.txt names a file, a text that must occur in
it exactly once and its replacement, and the tests (a ctest -R pattern) that
should catch it. The script copies the tree (without its build folders) into
a work folder, builds it once in a debug build of its own (ccache, -j2), then
for each fault: writes the replacement, rebuilds what changed, runs the
tests, and puts the file back. A fault whose text is not found stops the run
before anything is built, so that the list stays true to the code.

    python3 scripts/mutate.py                 # every fault
    python3 scripts/mutate.py --only weight,like   # faults whose names have these
    python3 scripts/mutate.py --check         # only check the list against the code

The work folder (by default /tmp/pelta-mutate- and a name drawn from the
checkout's path, so that two checkouts never share one) is kept between runs
so that a second run builds little; --fresh starts it anew. The exit status is 0 when
every fault was caught, 1 when some survived or did not build, 2 when the
list does not match the code.
"""

import argparse
import hashlib
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LIST = ROOT / "scripts" / "mutations.txt"


def fail(message):
    print("mutate: " + message, file=sys.stderr)
    sys.exit(2)


def unescape(text):
    # "\n" and "\t" stand for a line break and a tab; "\\" for a backslash.
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text) and text[i + 1] in "nt\\":
            out.append({"n": "\n", "t": "\t", "\\": "\\"}[text[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def read_list(path):
    """Blocks of "key: value" lines separated by blank lines; "#" starts a
    comment line. Keys: name, file, find, replace, tests."""
    faults, block = [], {}
    lines = path.read_text(encoding="utf-8").splitlines() + [""]
    for number, line in enumerate(lines, 1):
        if line.startswith("#"):
            continue
        if not line.strip():
            if block:
                faults.append(block)
                block = {}
            continue
        key, sep, value = line.partition(": ")
        if not sep or key not in ("name", "file", "find", "replace", "tests"):
            fail(f"{path.name}:{number}: expected 'key: value', got {line!r}")
        if key in block:
            fail(f"{path.name}:{number}: {key} given twice")
        block[key] = value if key in ("name", "file", "tests") else unescape(value)
        block.setdefault("line", number)
    names = set()
    for f in faults:
        for key in ("name", "file", "find", "replace", "tests"):
            if key not in f:
                fail(f"{path.name}:{f['line']}: the fault lacks '{key}'")
        if f["name"] in names:
            fail(f"{path.name}:{f['line']}: the name {f['name']} repeats")
        if f["find"] == f["replace"]:
            fail(f"{path.name}:{f['line']}: {f['name']} replaces a text by itself")
        names.add(f["name"])
    return faults


def check_against(tree, faults):
    for f in faults:
        source = tree / f["file"]
        if not source.is_file():
            fail(f"{f['name']}: no file {f['file']}")
        hits = source.read_text(encoding="utf-8").count(f["find"])
        if hits != 1:
            fail(f"{f['name']}: {f['file']} holds its text {hits} times, not once: {f['find']!r}")


def tracked_files():
    out = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        cwd=ROOT, check=True, capture_output=True).stdout
    return [p for p in out.decode().split("\0") if p and not p.startswith("build/")]


def sync_tree(tree):
    """Copies the files of the source tree that differ, so that unchanged
    files keep their times and the build there stays up to date."""
    tree.mkdir(parents=True, exist_ok=True)
    for rel in tracked_files():
        src, dst = ROOT / rel, tree / rel
        if not src.is_file():
            continue
        if dst.is_file() and dst.read_bytes() == src.read_bytes():
            continue
        dst.parent.mkdir(parents=True, exist_ok=True)
        # A fresh time: the copy is newer than what was built from the old one.
        shutil.copy(src, dst)


def run(cmd, cwd, log, env=None):
    with open(log, "ab") as out:
        out.write(("\n$ " + " ".join(cmd) + "\n").encode())
        out.flush()
        return subprocess.run(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                              env=env).returncode


def main():
    parser = argparse.ArgumentParser(description="Plants faults and runs the tests that should catch them.")
    checkout = hashlib.sha1(str(ROOT.resolve()).encode()).hexdigest()[:10]
    parser.add_argument("--work", default=f"/tmp/pelta-mutate-{checkout}",
                        help="work folder (kept between runs)")
    parser.add_argument("--only", default="",
                        help="only the faults whose name contains one of these (comma-separated)")
    parser.add_argument("--check", action="store_true", help="only check the list against the code")
    parser.add_argument("--fresh", action="store_true", help="start the work folder anew")
    parser.add_argument("--list", default=str(LIST), help="the list of faults")
    args = parser.parse_args()

    faults = read_list(Path(args.list))
    check_against(ROOT, faults)
    if args.only:
        wanted = [w for w in args.only.split(",") if w]
        faults = [f for f in faults if any(w in f["name"] for w in wanted)]
    if args.check:
        print(f"mutate: {len(faults)} faults, every text found once")
        return 0
    if not faults:
        fail("no fault to plant")

    work = Path(args.work)
    if args.fresh and work.exists():
        shutil.rmtree(work)
    tree, build, log = work / "tree", work / "build", work / "mutate.log"
    work.mkdir(parents=True, exist_ok=True)
    log.write_text("")
    sync_tree(tree)
    check_against(tree, faults)

    env = dict(os.environ)
    env.setdefault("CCACHE_BASEDIR", str(tree))
    env.setdefault("CCACHE_NOHASHDIR", "1")
    configure = ["cmake", "-S", str(tree), "-B", str(build), "-G", "Ninja",
                 "-DCMAKE_BUILD_TYPE=Debug", "-DPELTA_BENCH=OFF", "-DPELTA_WERROR=OFF",
                 # Tests load the shared libraries at run time: a rebuilt
                 # library needs no relinking of every test program.
                 "-DCMAKE_LINK_DEPENDS_NO_SHARED=ON"]
    build_cmd = ["cmake", "--build", str(build), "-j2"]
    print(f"mutate: building the unchanged tree in {build} (log {log})", flush=True)
    if run(configure, tree, log, env) or run(build_cmd, tree, log, env):
        fail(f"the unchanged tree does not build; see {log}")
    for f in faults:
        listed = subprocess.run(["ctest", "--test-dir", str(build), "-N", "-R", f["tests"]],
                                cwd=tree, env=env, capture_output=True, text=True).stdout
        if "Total Tests: 0" in listed:
            fail(f"{f['name']}: no test matches {f['tests']!r}")
    pattern = "|".join(f"({f['tests']})" for f in faults)
    ctest = ["ctest", "--test-dir", str(build), "-j2", "--timeout", "300"]
    print("mutate: running the chosen tests on the unchanged tree", flush=True)
    if run(ctest + ["-R", pattern], tree, log, env):
        fail(f"the tests fail on the unchanged tree; see {log}")

    results = []
    for i, f in enumerate(faults, 1):
        source = tree / f["file"]
        original = source.read_bytes()
        started = time.monotonic()
        source.write_bytes(original.decode("utf-8").replace(f["find"], f["replace"], 1).encode("utf-8"))
        try:
            if run(build_cmd, tree, log, env):
                outcome = "NOT BUILT"
            elif run(ctest + ["-R", f["tests"], "--stop-on-failure"], tree, log, env):
                outcome = "caught"
            else:
                outcome = "SURVIVED"
        finally:
            source.write_bytes(original)
        results.append((f, outcome))
        print(f"[{i}/{len(faults)}] {outcome:9} {f['name']} ({time.monotonic() - started:.0f} s)",
              flush=True)
    # Leave the build matching the tree.
    run(build_cmd, tree, log, env)

    caught = sum(1 for _, o in results if o == "caught")
    survived = [f["name"] for f, o in results if o == "SURVIVED"]
    broken = [f["name"] for f, o in results if o == "NOT BUILT"]
    print(f"\nmutate: planted {len(results)}, caught {caught}, survived {len(survived)}"
          + (f", not built {len(broken)}" if broken else ""))
    for name in survived:
        print(f"  survived: {name}")
    for name in broken:
        print(f"  not built: {name}")
    return 0 if caught == len(results) else 1


if __name__ == "__main__":
    sys.exit(main())
