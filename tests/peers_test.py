# SPDX-License-Identifier: ISC
"""Real GIF files against the general GIF tools.

Runs `tavro -9 -l` on every .gif file that the named Debian packages
installed, and checks its screen width and height, its color count, its
number of images and of extension blocks against what giftext (giflib-tools),
gifsicle --info and ImageMagick's identify report for the same file. Each
peer that is not installed is left out; with no peer, no package or no file
the test is skipped (exit status 77) with the reason.

Then `tavro -9 -j -l -t` on all the files in one run: every line must
parse with json.loads, with `python3 -m json.tool --json-lines` and, where
it is installed, with jq, and each record must hold what the listing of
`tavro -9 -l` says of its file.

Then the facts of an animation, from the records of `tavro -9 -j -l`:
the images, each image's delay, disposal and transparent index (of the
last graphic control block before it), the loop count and the number of
comments against gifsicle --info, and the delays, the loop count and the
first image's transparent index against PIL, wherever the peer reads the
file; the animation line of `tavro -9 -l` against the same records.

Then it runs `tavro -9 -t` on the same files and on a copy of each cut at
six tenths of its size, and compares its verdict, whole or damaged, with
what gifsicle's decoder (gifsicle -U) and PIL (python3-pil, loading every
frame) make of the file: where both peers agree, TAVRO must agree. A file
that only lacks its terminator is the one exception: the peers let it pass
and TAVRO calls it damaged, which the test counts apart.

usage: peers_test.py TAVRO [--file PATH]... PACKAGE...
(--file adds one more file, such as a sample of the project's own.)
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image, ImageSequence
except ImportError:
    Image = None

SKIP = 77

SUMMARY = re.compile(
    r"^ ([G ])([-9B]) *(\d+) +(\d+) x +(\d+) @ +(\d+) C\d P\d B\d+ +(.*)$")
IMAGE = re.compile(r"^        [LG][IS] .* @ +(\d+) +\d+L +\d+T$")
EXTENSION = re.compile(r"^        Extension: func +(\d+) ")
ANIMATION = re.compile(r"^        Animation: (\d+) images, \d+\.\d\d s, "
                       r"(loop for ever|loop count \d+|no loop)$")
# A file without its terminator ends with UNEXPECTED EOF!, which the peers
# let pass; its blocks are still compared.
CLOSING = re.compile(r"^        (GIF terminator( and \d+ extra characters)?|"
                     r"UNEXPECTED EOF!)$")


# One run of a peer may take minutes on a loaded machine; only a run that
# hangs should fail the test. TAVRO_PEER_TIMEOUT (seconds) sets the limit.
TIMEOUT = float(os.environ.get("TAVRO_PEER_TIMEOUT", "900"))


def run(args):
    p = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       check=False, timeout=TIMEOUT)
    return p.returncode, p.stdout.decode("latin-1"), \
        p.stderr.decode("latin-1")


def package_gifs(packages):
    """The .gif files each installed package holds, in package order."""
    files, seen, missing = [], set(), []
    for pkg in packages:
        status, out, _ = run(["dpkg-query", "-W", "-f=${Status}", pkg])
        if status != 0 or out != "install ok installed":
            missing.append(pkg)
            continue
        _, out, _ = run(["dpkg", "-L", pkg])
        for path in out.splitlines():
            if not path.lower().endswith(".gif") or not os.path.isfile(path):
                continue
            real = os.path.realpath(path)
            if real not in seen:
                seen.add(real)
                files.append(path)
    return files, missing


def tavro_facts(tavro, path):
    """What tavro -9 -l says of one file, or the reason it says nothing."""
    status, out, err = run([tavro, "-9", "-l", path])
    lines = out.splitlines()
    if status != 0 or err:
        return None, "status %d, stderr %r" % (status, err)
    if not lines or not SUMMARY.match(lines[0]):
        return None, "no summary line: %r" % out[:200]
    m = SUMMARY.match(lines[0])
    if lines[-1] != "        ----------" or not CLOSING.match(lines[-2]):
        return None, "walk ended early: %r" % lines[-2:]
    facts = {
        "version": "89a" if m.group(2) == "9" else "87a",
        "gcm": m.group(1) == "G",
        "width": int(m.group(4)),
        "height": int(m.group(5)),
        "colors": int(m.group(6)),
        "images": [],
        "extensions": 0,
    }
    walk = lines[1:-2]
    anim = ANIMATION.match(walk[-1]) if walk else None
    if anim:
        walk = walk[:-1]
    for line in walk:
        im, ex = IMAGE.match(line), EXTENSION.match(line)
        if im:
            facts["images"].append(int(im.group(1)))
        elif ex:
            facts["extensions"] += 1
        else:
            return None, "unknown walk line %r" % line
    # The animation line of a GIF89a file of more than one image.
    if (facts["version"] == "89a" and len(facts["images"]) > 1) != \
            bool(anim) or (anim and int(anim.group(1)) !=
                           len(facts["images"])):
        return None, "animation line %r for %d images" % (
            anim and anim.group(0), len(facts["images"]))
    facts["animation"] = anim.group(0) if anim else None
    return facts, None


def giftext(path):
    status, out, _ = run(["giftext", path])
    if status != 0:
        return None
    size = re.search(r"Screen Size - Width = (\d+), Height = (\d+)\.", out)
    bits = re.search(r"ColorResolution = \d+, BitsPerPixel = (\d+)", out)
    if not size or not bits:
        return None
    return {
        "width": int(size.group(1)),
        "height": int(size.group(2)),
        "colors": 1 << int(bits.group(1)),
        "nimages": len(re.findall(r"^Image #\d+:$", out, re.M)),
        "extensions": len(re.findall(r"\(Ext Code = \d+ ", out)),
    }


def gifsicle(path):
    status, out, _ = run(["gifsicle", "--info", path])
    if status != 0:
        return None
    head = re.search(r"^\* .* (\d+) images?$", out, re.M)
    screen = re.search(r"^  logical screen (\d+)x(\d+)$", out, re.M)
    if not head or not screen:
        return None
    facts = {
        "width": int(screen.group(1)),
        "height": int(screen.group(2)),
        "nimages": int(head.group(1)),
    }
    gct = re.search(r"^  global color table \[(\d+)\]$", out, re.M)
    if gct:
        facts["colors"] = int(gct.group(1))
    return facts


def identify(path):
    # One line per frame: the page (logical screen) and the frame's own
    # number of palette entries, which is its local map's or the global's.
    status, out, _ = run(["identify", path])
    if status != 0:
        return None
    frames = re.findall(r" GIF \d+x\d+ (\d+)x(\d+)[-+]\d+[-+]\d+ \S+ \S+ "
                        r"(\d+)c ", out)
    if not frames:
        return None
    return {
        "width": int(frames[0][0]),
        "height": int(frames[0][1]),
        "nimages": len(frames),
        "framecolors": [int(f[2]) for f in frames],
    }


def compare(facts, peer):
    """The fields on which tavro and a peer differ."""
    bad = []
    for key in ("width", "height", "extensions"):
        if key in peer and peer[key] != facts[key]:
            bad.append("%s %s, peer %s" % (key, facts[key], peer[key]))
    # A color count without a global map is only the screen's bit depth.
    if "colors" in peer and facts["gcm"] and peer["colors"] != facts["colors"]:
        bad.append("colors %d, peer %d" % (facts["colors"], peer["colors"]))
    if "nimages" in peer and peer["nimages"] != len(facts["images"]):
        bad.append("images %d, peer %d" % (len(facts["images"]),
                                           peer["nimages"]))
    if "framecolors" in peer and facts["gcm"] and \
            peer["framecolors"] != facts["images"]:
        bad.append("frame colors %s, peer %s" % (facts["images"],
                                                  peer["framecolors"]))
    return bad


DAMAGE = re.compile(r"^   .{20,} : DAMAGED[ :].*[^ ]$")


def tavro_verdict(tavro, path):
    """Whether tavro -9 -t calls the file damaged, with its damage line;
    None and the reason when its output breaks the rules of -t."""
    status, out, err = run([tavro, "-9", "-t", path])
    plain = run([tavro, "-9", path])
    if err or status not in (0, 1):
        return None, "status %d, stderr %r" % (status, err)
    if status == 0:
        if out != plain[1]:
            return None, "-t changed the listing: %r" % out[:200]
        return False, ""
    lines = out.splitlines(True)
    if len(lines) != len(plain[1].splitlines()) + 1 or \
            "".join(lines[:-1]) != plain[1] or \
            not DAMAGE.match(lines[-1].rstrip("\n")):
        return None, "no single damage line behind the listing: %r" % \
            out[-200:]
    return True, lines[-1].strip()


def gifsicle_damaged(path):
    """gifsicle's decoder: a read error makes its status 1."""
    status, _, _ = run(["gifsicle", "-U", path, "-o", os.devnull])
    return status != 0


def pil_damaged(path):
    try:
        with Image.open(path) as im:
            for frame in ImageSequence.Iterator(im):
                frame.load()
    except Exception:  # pylint: disable=broad-except
        return True
    return False


def check_decoding(tavro, files):
    """Compares the verdicts of -t with the two decoders' on files and on
    copies cut short; the number of failures."""
    peers = []
    if shutil.which("gifsicle"):
        peers.append(("gifsicle", gifsicle_damaged))
    if Image is not None:
        peers.append(("PIL", pil_damaged))
    if len(peers) < 2:
        print("-t not compared: needs gifsicle and PIL (python3-pil for "
              "this python)")
        return 0
    failed = agreed = compared = noterm = damaged = 0
    with tempfile.TemporaryDirectory() as tmp:
        cuts = []
        for k, path in enumerate(files):
            with open(path, "rb") as f:
                data = f.read()
            cut = os.path.join(tmp, "cut%d.gif" % k)
            with open(cut, "wb") as f:
                f.write(data[:len(data) * 6 // 10])
            cuts.append(cut)
        for path in files + cuts:
            ours, line = tavro_verdict(tavro, path)
            if ours is None:
                print("FAIL %s: -t: %s" % (path, line))
                failed += 1
                continue
            damaged += ours
            theirs = [fn(path) for _, fn in peers]
            if theirs[0] != theirs[1]:
                continue
            compared += 1
            if ours == theirs[0]:
                agreed += 1
            elif ours and line.endswith(": UNEXPECTED EOF"):
                noterm += 1
            else:
                print("FAIL %s: -t says %s (%s), gifsicle and PIL say %s" %
                      (path, "damaged" if ours else "whole", line,
                       "damaged" if theirs[0] else "whole"))
                failed += 1
    print("-t on %d files and %d cut copies: %d damaged; gifsicle and PIL "
          "agree on %d, TAVRO with them on %d, and on %d more calls the "
          "missing terminator damage" %
          (len(files), len(cuts), damaged, compared, agreed, noterm))
    return failed


def animation_line(rec):
    """The animation line that a record stands for, or None."""
    n = rec.get("images", 0)
    if rec.get("version") != "89a" or n < 2:
        return None
    d = rec["duration_cs"]
    loop = rec.get("loop_count")
    words = "no loop" if loop is None else \
        "loop for ever" if loop == 0 else "loop count %d" % loop
    return "        Animation: %d images, %d.%02d s, %s" % (n, d // 100,
                                                         d % 100, words)


def check_json(tavro, files, facts_of):
    """-j on every file: each line a JSON object that parses with each
    parser at hand and holds the listing's facts; the number of
    failures."""
    p = subprocess.run([tavro, "-9", "-j", "-l", "-t"] + files,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       check=False, timeout=TIMEOUT)
    failed = 0
    if p.stderr or p.returncode not in (0, 1):
        print("FAIL -j: status %d, stderr %r" % (p.returncode, p.stderr))
        return 1
    lines = p.stdout.split(b"\n")
    if lines[-1] != b"":
        print("FAIL -j: the output does not end with a line end")
        failed += 1
    lines = lines[:-1]
    parsers = [("json.tool", [sys.executable, "-m", "json.tool",
                              "--json-lines", "--compact"])]
    if shutil.which("jq"):
        parsers.append(("jq", ["jq", "-c", "."]))
    else:
        print("note: jq is not installed; -j not parsed with it")
    for name, cmd in parsers:
        q = subprocess.run(cmd, input=p.stdout, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, check=False,
                           timeout=TIMEOUT)
        if q.returncode != 0 or q.stdout.count(b"\n") != len(lines):
            print("FAIL -j: %s: status %d, %d of %d lines: %r" %
                  (name, q.returncode, q.stdout.count(b"\n"), len(lines),
                   q.stderr[:200]))
            failed += 1
    records = []
    for line in lines:
        try:
            rec = json.loads(line.decode("utf-8"))
        except ValueError as e:
            print("FAIL -j: %s: %r" % (e, line[:200]))
            failed += 1
            continue
        records.append(rec)
    if len(records) != len(files):
        print("FAIL -j: %d records for %d files" % (len(records),
                                                   len(files)))
        return failed + 1
    for path, rec in zip(files, records):
        facts = facts_of.get(path)
        if facts is None:
            continue
        blocks = rec.get("blocks", [])
        got = {
            "path": rec.get("path"),
            "version": rec.get("version"),
            "gcm": rec.get("global_map"),
            "width": rec.get("width"),
            "height": rec.get("height"),
            "colors": rec.get("colors"),
            "images": [b["colors"] for b in blocks if b["type"] == "image"],
            "extensions": sum(b["type"] == "extension" for b in blocks),
            "animation": animation_line(rec),
        }
        want = dict(facts, path=path)
        if got != want:
            print("FAIL -j %s: %r, the listing says %r" % (path, got, want))
            failed += 1
    print("-j on %d files: %d records, parsed by json.loads and %s" %
          (len(files), len(records), " and ".join(n for n, _ in parsers)))
    return failed


GIFSICLE_DISPOSAL = ["none", "asis", "background", "previous",
                     "4", "5", "6", "7"]


def record_animation(rec):
    """The facts of an animation that a record of -j -l gives: per image
    its delay, disposal and transparent index (those of the last graphic
    control block before it, or none), the file's loop count, and where
    PIL reads it (the NETSCAPE2.0 blocks before the first image) the
    loop count it must see; and the comments."""
    frames, control, comments = [], None, 0
    pil_loop, first_seen = None, False
    for b in rec.get("blocks", []):
        if b["type"] == "image":
            c = control or {"delay_cs": 0, "disposal": 0,
                            "transparent": None}
            frames.append((c["delay_cs"], c["disposal"], c["transparent"]))
            control, first_seen = None, True
        elif b["function"] == 249 and "delay_cs" in b:
            control = b
        elif b["function"] == 254:
            comments += 1
        elif "loop_count" in b and not first_seen and \
                b["application"] == "NETSCAPE2.0":
            pil_loop = b["loop_count"]
    return {"frames": frames, "loop": rec.get("loop_count"),
            "pil_loop": pil_loop, "comments": comments,
            "duration": rec.get("duration_cs")}


def gifsicle_animation(path):
    """What gifsicle --info says of each frame, the loop and the
    comments."""
    status, out, _ = run(["gifsicle", "--info", path])
    if status != 0:
        return None
    frames, loop, comments = [], None, 0
    for line in out.splitlines():
        im = re.match(r"^  \+ image #\d+ \d+x\d+(.*)$", line)
        lp = re.match(r"^  loop (forever|count (\d+))$", line)
        dd = re.match(r"^    (?:disposal (\S+))? ?(?:delay (\d+)\.(\d\d)s)?$",
                      line)
        if im:
            t = re.search(r" transparent (\d+)", im.group(1))
            frames.append([0, "none", int(t.group(1)) if t else None])
        elif lp:
            loop = 0 if lp.group(2) is None else int(lp.group(2))
        elif re.match(r"^ +(end )?comment ", line):
            comments += 1
        elif dd and frames and line.strip():
            if dd.group(1):
                frames[-1][1] = dd.group(1)
            if dd.group(2):
                frames[-1][0] = int(dd.group(2)) * 100 + int(dd.group(3))
    return {"frames": [tuple(f) for f in frames], "loop": loop,
            "comments": comments}


def pil_animation(path):
    """What PIL reads: each frame's duration in milliseconds, the loop
    count and the first frame's transparent index."""
    try:
        with Image.open(path) as im:
            loop = im.info.get("loop")
            transparency = im.info.get("transparency")
            durations = [frame.info.get("duration", 0)
                         for frame in ImageSequence.Iterator(im)]
    except Exception:  # pylint: disable=broad-except
        return None
    return {"durations": durations, "loop": loop,
            "transparency": transparency}


def check_animation(tavro, files):
    """Every fact of an animation in the records against the peers; the
    number of failures."""
    p = subprocess.run([tavro, "-9", "-j", "-l"] + files,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       check=False, timeout=TIMEOUT)
    recs = [json.loads(line) for line in p.stdout.decode().splitlines()]
    recs = [r for r in recs if "error" not in r]
    if p.stderr or len(recs) != len(files):
        print("FAIL animation: %d records for %d files, stderr %r" %
              (len(recs), len(files), p.stderr[:200]))
        return 1
    failed = frames = 0
    compared = {"gifsicle": 0, "PIL": 0}
    for path, rec in zip(files, recs):
        ours = record_animation(rec)
        frames += len(ours["frames"])
        bad = []
        if rec.get("images") != len(ours["frames"]) or \
                ours["duration"] != sum(f[0] for f in ours["frames"]):
            bad.append("tally %r, blocks %r" % (
                (rec.get("images"), ours["duration"]), ours["frames"]))
        g = gifsicle_animation(path) if shutil.which("gifsicle") else None
        if g is not None:
            compared["gifsicle"] += 1
            mine = [(d, GIFSICLE_DISPOSAL[k], t) for d, k, t in
                    ours["frames"]]
            if mine != g["frames"]:
                bad.append("frames %r, gifsicle %r" % (mine, g["frames"]))
            if ours["loop"] != g["loop"]:
                bad.append("loop %r, gifsicle %r" % (ours["loop"],
                                                     g["loop"]))
            if ours["comments"] != g["comments"]:
                bad.append("comments %d, gifsicle %d" % (ours["comments"],
                                                        g["comments"]))
        q = pil_animation(path) if Image is not None else None
        if q is not None:
            compared["PIL"] += 1
            mine = [f[0] * 10 for f in ours["frames"]]
            first = ours["frames"][0][2] if ours["frames"] else None
            if mine != q["durations"]:
                bad.append("durations %r ms, PIL %r" % (mine,
                                                        q["durations"]))
            if ours["pil_loop"] != q["loop"]:
                bad.append("loop %r, PIL %r" % (ours["pil_loop"], q["loop"]))
            if first != q["transparency"]:
                bad.append("first transparent %r, PIL %r" %
                           (first, q["transparency"]))
        if bad:
            print("FAIL %s: %s" % (path, "; ".join(bad)))
            failed += 1
    print("animation facts of %d files, %d images: gifsicle read %d, PIL "
          "%d; %d failed" % (len(files), frames, compared["gifsicle"],
                             compared["PIL"], failed))
    return failed


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip())
        return 2
    tavro, packages, extra = argv[1], [], []
    args = argv[2:]
    while args:
        if args[0] == "--file" and len(args) > 1:
            extra.append(args[1])
            args = args[2:]
        else:
            packages.append(args.pop(0))
    if shutil.which("dpkg-query") is None:
        print("SKIP: no dpkg here to find the packages' files")
        return SKIP
    peers = [(name, fn) for name, fn in
             (("giftext", giftext), ("gifsicle", gifsicle),
              ("identify", identify)) if shutil.which(name)]
    if not peers:
        print("SKIP: none of giftext, gifsicle, identify is installed")
        return SKIP
    files, missing = package_gifs(packages)
    if missing:
        print("packages not installed: " + " ".join(missing))
    if not files:
        print("SKIP: the installed packages hold no .gif file")
        return SKIP
    ours = len(extra)
    files += extra

    versions = {"87a": 0, "89a": 0}
    agreed = {name: 0 for name, _ in peers}
    read = {name: 0 for name, _ in peers}
    animations = failed = 0
    facts_of = {}
    for path in files:
        facts, why = tavro_facts(tavro, path)
        facts_of[path] = facts
        if facts is None:
            print("FAIL %s: %s" % (path, why))
            failed += 1
            continue
        with open(path, "rb") as f:
            sig = f.read(6).decode("latin-1")
        if sig != "GIF" + facts["version"]:
            print("FAIL %s: signature %r, third column says %s" %
                  (path, sig, facts["version"]))
            failed += 1
            continue
        versions[facts["version"]] += 1
        animations += len(facts["images"]) > 1
        ok = True
        for name, fn in peers:
            peer = fn(path)
            if peer is None:
                print("note %s: %s cannot read it" % (path, name))
                continue
            read[name] += 1
            bad = compare(facts, peer)
            if bad:
                print("FAIL %s: %s: %s" % (path, name, "; ".join(bad)))
                ok = False
            else:
                agreed[name] += 1
        failed += not ok
    print("%d files from %d packages and %d of our own: %d GIF89a, "
          "%d GIF87a, %d animated" %
          (len(files) - ours, len(packages) - len(missing), ours,
           versions["89a"], versions["87a"], animations))
    for name, _ in peers:
        print("  %-8s agreed on %d of the %d files it read" %
              (name, agreed[name], read[name]))
    print("%d passed, %d failed" % (len(files) - failed, failed))
    failed += check_json(tavro, files, facts_of)
    failed += check_animation(tavro, files)
    failed += check_decoding(tavro, files)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
