#!/usr/bin/env python3
"""vemu installed as a desktop game: an install into a temporary prefix, its files read back by
the validators of the desktop (desktop-file-validate, appstreamcli, man, lintian), and the .deb
built by cpack and taken apart by dpkg-deb. A group whose tool is missing is skipped (status 77)
and says which tool.

usage: install_test.py --build DIR --source DIR --app-id ID --version V GROUP
GROUP: files | desktop | appstream | man | deb | lintian
"""
import argparse
import configparser
import gzip
import os
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

from harness.checks import check, need, parse, run

ICON_SIZES = [16, 32, 48, 64, 128, 256, 512]
# The keys of the window as vemu(6) lists them, each a tag of its own in KEYS.
KEYS = ["Space", "P", ".", "F12", "Alt+Enter", "F11", "Esc", "Q"]


def run_tool(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, **kw)


def expected_files(app_id):
    """Every file an install puts under its prefix."""
    files = {"bin/vemu", "bin/vemu-capture", "share/man/man6/vemu.6.gz",
             "share/man/man1/vemu-capture.1.gz", "share/doc/vemu/copyright",
             "share/doc/vemu/changelog.gz", f"share/applications/{app_id}.desktop",
             f"share/metainfo/{app_id}.metainfo.xml",
             f"share/icons/hicolor/scalable/apps/{app_id}.svg"}
    files |= {f"share/icons/hicolor/{n}x{n}/apps/{app_id}.png" for n in ICON_SIZES}
    return files


def install(args, into):
    prefix = os.path.join(into, "prefix")
    r = run_tool(["cmake", "--install", args.build, "--prefix", prefix])
    if r.returncode != 0:
        sys.exit(f"cmake --install failed with {r.returncode}: {r.stdout}{r.stderr}")
    return prefix


def files_under(root):
    return {os.path.relpath(os.path.join(d, f), root) for d, _, names in os.walk(root)
            for f in names}


def desktop_entry(prefix, app_id):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(os.path.join(prefix, "share/applications", f"{app_id}.desktop"))
    return entry["Desktop Entry"]


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", f"{path} is a PNG")
    return struct.unpack(">II", head[16:24])


def options_in(text):
    """The long options a text names, and -h."""
    return set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*|-h)\b", text))


# ---- groups --------------------------------------------------------------------------------

def group_files(args, work):
    """The layout, the programs as installed, the icons and how the menu entry, the metadata
    and the icons refer to each other."""
    prefix = install(args, work)
    got, want = files_under(prefix), expected_files(args.app_id)
    check(got == want, f"installed files: missing {sorted(want - got)}, extra {sorted(got - want)}")
    for name in ("vemu", "vemu-capture"):
        check(os.access(os.path.join(prefix, "bin", name), os.X_OK), f"bin/{name} is executable")
    for name in ("vemu", "vemu-capture"):
        r = run_tool([os.path.join(prefix, "bin", name), "--version"])
        lines = r.stdout.splitlines()
        check(r.returncode == 0 and lines[:1] == [f"{name} {args.version}"]
              and "Copyright 2026 The VEMU developers" in lines and "Licence: MIT" in r.stdout,
              f"installed {name} --version: {r.returncode} {r.stdout!r} {r.stderr!r}")
    r = run_tool([os.path.join(prefix, "bin/vemu-capture"), "--help"])
    check(r.returncode == 0 and r.stdout.startswith("usage: vemu-capture"),
          f"installed vemu-capture --help: {r.returncode} {r.stderr!r}")

    hicolor = os.path.join(prefix, "share/icons/hicolor")
    for n in ICON_SIZES:
        size = png_size(os.path.join(hicolor, f"{n}x{n}/apps/{args.app_id}.png"))
        check(size == (n, n), f"the {n}x{n} icon is {size[0]}x{size[1]}")
    svg = ET.parse(os.path.join(hicolor, f"scalable/apps/{args.app_id}.svg")).getroot()
    box = [float(v) for v in svg.get("viewBox", "").split()]
    check(len(box) == 4 and box[2] == box[3] > 0, f"the scalable icon is square: {box}")
    r = run_tool([sys.executable, os.path.join(args.source, "dist/icons/make-icons.py"), "--check"])
    check(r.returncode == 0, f"the icons follow the intro's title: {r.stderr.strip()}")

    entry = desktop_entry(prefix, args.app_id)
    command = (entry.get("Exec") or "?").split()[0]
    check(command == "vemu", f"the menu runs vemu, not {entry.get('Exec')!r}")
    check(entry.get("Icon") == args.app_id, f"the menu's icon is {entry.get('Icon')!r}")
    check("Game" in entry.get("Categories", "").split(";"), "the menu entry is in Game")
    meta = ET.parse(os.path.join(prefix, f"share/metainfo/{args.app_id}.metainfo.xml")).getroot()
    check(meta.findtext("id") == args.app_id, f"metainfo id {meta.findtext('id')!r}")
    check(meta.findtext("launchable[@type='desktop-id']") == f"{args.app_id}.desktop",
          "the metadata launches the menu entry")
    check(meta.find("content_rating") is not None, "the metadata has a content rating")
    check(meta.find("screenshots") is None, "no screenshot URL: none is hosted")
    check(meta.findtext("project_license") == "MIT",
          f"the metadata's project licence is {meta.findtext('project_license')!r}")
    check(meta.findtext("metadata_license") in ("CC0-1.0", "MIT"),
          f"the metadata's own licence is {meta.findtext('metadata_license')!r}")
    check_copyright(os.path.join(prefix, "share/doc/vemu/copyright"))
    versions = [r.get("version") for r in meta.iter("release")]
    check(versions[:1] == [args.version], f"the metadata's latest release is {versions[:1]}")
    with gzip.open(os.path.join(prefix, "share/doc/vemu/changelog.gz"), "rt") as f:
        latest = re.match(r"vemu \((.*?)\)", f.readline())
    check(latest and latest.group(1) == args.version,
          f"the changelog's latest entry is {latest and latest.group(1)}")


def check_copyright(path):
    """The copyright file in Debian's machine-readable format, MIT (Debian's Expat) for all."""
    with open(path, encoding="utf-8") as f:
        paragraphs = [p for p in f.read().split("\n\n") if p.strip()]
    fields = [dict(re.findall(r"^([\w-]+): (.*)$", p, re.M)) for p in paragraphs]
    check(fields[0].get("Format", "").startswith(
        "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0"),
        f"the copyright file is machine-readable: {fields[0].get('Format')!r}")
    everything = [f for f in fields if f.get("Files") == "*"]
    check(everything and everything[0].get("License") == "Expat"
          and "The VEMU developers" in everything[0].get("Copyright", ""),
          f"the copyright file gives every file to the VEMU developers under MIT: {everything}")
    check(any(f.get("License", "").startswith("Expat") and "Files" not in f for f in fields[1:]),
          "the copyright file holds the licence's text")


def group_desktop(args, work):
    need("desktop-file-validate")
    prefix = install(args, work)
    path = os.path.join(prefix, "share/applications", f"{args.app_id}.desktop")
    r = run_tool(["desktop-file-validate", path])
    print(r.stdout + r.stderr, end="")
    check(r.returncode == 0 and r.stdout + r.stderr == "",
          f"desktop-file-validate: status {r.returncode}, {r.stdout + r.stderr!r}")


def group_appstream(args, work):
    need("appstreamcli")
    prefix = install(args, work)
    path = os.path.join(prefix, "share/metainfo", f"{args.app_id}.metainfo.xml")
    r = run_tool(["appstreamcli", "validate", "--no-net", "--pedantic", "--explain", path])
    print(r.stdout + r.stderr, end="")
    complaints = re.findall(r"^[EW]: .*$", r.stdout, re.M)
    check(r.returncode == 0 and not complaints,
          f"appstreamcli validate: status {r.returncode}, {complaints}")


def rendered(page):
    """The page as man shows it on an 80-column terminal, and what man warns about it."""
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MANPAGER="cat", PAGER="cat")
    env.pop("MAN_KEEP_FORMATTING", None)
    r = run_tool(["man", "-l", "--warnings", page], env=env)
    check(r.returncode == 0, f"man -l {page}: status {r.returncode}")
    return r.stdout, r.stderr


def plain(line):
    """A line of a page's source as man shows it: font macros and escapes dropped."""
    if line.startswith("."):
        macro, *words = [q or b for q, b in re.findall(r'"([^"]*)"|(\S+)', line)]
        # .BR and its kin alternate fonts between words set side by side; the others space them.
        line = ("" if macro in (".BR", ".RB", ".IR", ".RI", ".BI", ".IB") else " ").join(words)
    line = re.sub(r"\\f[BIRP]|\\c", "", line)
    for escape, shown in (("\\-", "-"), ("\\~", " "), ("\\e", "\\"), ("\\(mu", "x")):
        line = line.replace(escape, shown)
    return line


def source_sections(page):
    """Each section of a page's source by its heading: its text, and the tags of its tagged
    paragraphs (the line after each .TP)."""
    with gzip.open(page, "rt", encoding="utf-8") as f:
        lines = f.read().splitlines()
    parts, heading = {}, None
    for i, line in enumerate(lines):
        if line.startswith(".SH "):
            heading = plain(line)
            parts[heading] = {"text": "", "tags": []}
        elif heading:
            parts[heading]["text"] += plain(line) + "\n"
            if line == ".TP" and i + 1 < len(lines):
                parts[heading]["tags"].append(plain(lines[i + 1]))
    return parts


def documented_statuses(doc):
    """The exit statuses of the table of a page in docs/ whose last column is the exit status."""
    with open(doc, encoding="utf-8") as f:
        text = f.read()
    for table in re.findall(r"(?:^\|.*\n)+", text, re.M):
        rows = [row.strip().strip("|").split("|") for row in table.splitlines()]
        if rows[0][-1].strip() == "exit status":
            return {int(s) for row in rows[2:] for s in re.findall(r"\d+", row[-1])}
    sys.exit(f"no table of exit statuses in {doc}")


def check_page(page, program, statuses, version):
    """A page that man shows without warnings in 80 columns, with the usual sections, every
    option that the program's --help names, and the exit statuses of its page in docs/."""
    name = os.path.basename(page)
    text, warnings = rendered(page)
    check(warnings == "", f"man --warnings on {name}: {warnings!r}")
    long_lines = [line for line in text.splitlines() if len(line) > 80]
    check(not long_lines, f"{name} runs past 80 columns: {long_lines}")
    check(f"vemu {version}" in text.strip().splitlines()[-1], f"{name} is of vemu {version}")
    parts = source_sections(page)
    for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES",
                    "EXAMPLES", "SEE ALSO"):
        check(heading in parts, f"{name} has a section {heading}")
    empty = {"text": "", "tags": []}
    helped = run_tool([program, "--help"]).stdout
    documented = options_in(" ".join(parts.get("OPTIONS", empty)["tags"]))
    check(options_in(helped) <= documented,
          f"{name} leaves out options of --help: {sorted(options_in(helped) - documented)}")
    listed = {int(t) for t in parts.get("EXIT STATUS", empty)["tags"] if t.isdigit()}
    check(listed == statuses, f"{name} lists exit statuses {sorted(listed)}, not {sorted(statuses)}")
    return text, parts


def group_man(args, work):
    need("man")
    prefix = install(args, work)
    docs = os.path.join(args.source, "docs")
    man = os.path.join(prefix, "share/man")

    text, parts = check_page(os.path.join(man, "man6/vemu.6.gz"), os.path.join(prefix, "bin/vemu"),
                             documented_statuses(os.path.join(docs, "playing.md")), args.version)
    check(text.startswith("VEMU(6)"), "vemu's page is in section 6, games")
    keys = {k.strip() for tag in parts.get("KEYS", {"tags": []})["tags"]
            for k in tag.split("(")[0].split(",")}
    check(keys >= set(KEYS), f"vemu(6) leaves out keys {sorted(set(KEYS) - keys)}")
    check("vemu-0001.png" in parts.get("FILES", {"text": ""})["text"],
          "vemu(6) names the screenshots it writes")

    text, _ = check_page(os.path.join(man, "man1/vemu-capture.1.gz"),
                         os.path.join(prefix, "bin/vemu-capture"),
                         documented_statuses(os.path.join(docs, "capturing.md")), args.version)
    check(text.startswith("VEMU-CAPTURE(1)"), "vemu-capture's page is in section 1")


def build_deb(args, work):
    need("dpkg-deb", "dpkg-shlibdeps", "cpack")
    out = os.path.join(work, "deb")
    r = run_tool(["cpack", "--config", os.path.join(args.build, "CPackConfig.cmake"), "-G", "DEB",
             "-B", out])
    if r.returncode != 0:
        sys.exit(f"cpack failed with {r.returncode}: {r.stdout}{r.stderr}")
    arch = run_tool(["dpkg", "--print-architecture"]).stdout.strip()
    deb = os.path.join(out, f"vemu_{args.version}_{arch}.deb")
    if not os.path.exists(deb):
        sys.exit(f"cpack made {os.listdir(out)}, not {os.path.basename(deb)}")
    return deb


def owning_packages(binary):
    """The Debian packages of the shared libraries a program loads."""
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]",
                        run_tool(["readelf", "-d", binary]).stdout)
    cache = run_tool(["ldconfig", "-p"]).stdout
    packages = set()
    for lib in needed:
        path = re.search(rf"^\s+{re.escape(lib)} \(.*?\) => (\S+)$", cache, re.M)
        if not check(path is not None, f"{lib} is in the linker's cache"):
            continue
        owner = run_tool(["dpkg", "-S", os.path.realpath(path.group(1))]).stdout
        if not owner:
            owner = run_tool(["dpkg", "-S", path.group(1)]).stdout
        if check(owner != "", f"a package owns {path.group(1)}"):
            packages.add(owner.split(":")[0].split(",")[0].strip())
    return packages


def group_deb(args, work):
    """The package holds exactly what an install into /usr holds, owned by root, and depends on
    the package of every library its programs load."""
    need("readelf", "ldconfig")
    deb = build_deb(args, work)
    info = run_tool(["dpkg-deb", "-I", deb]).stdout
    print(info)
    fields = dict(re.findall(r"^ ([A-Z][\w-]+): (.*)$", info, re.M))
    check(fields.get("Package") == "vemu", f"Package: {fields.get('Package')}")
    check(fields.get("Version") == args.version, f"Version: {fields.get('Version')}")
    check(fields.get("Architecture") == run_tool(["dpkg", "--print-architecture"]).stdout.strip(),
          f"Architecture: {fields.get('Architecture')}")
    depends = {d.split()[0] for d in fields.get("Depends", "").split(", ") if d}
    check(re.search(r"^ \w.*\n  \S", info, re.M) is not None, "the description has a long part")

    listing = run_tool(["dpkg-deb", "-c", deb]).stdout
    entries = [line.split(None, 5) for line in listing.splitlines()]
    files = {e[5][len("./usr/"):] for e in entries if not e[0].startswith("d")}
    want = expected_files(args.app_id)
    check(files == want, f"the .deb: missing {sorted(want - files)}, extra {sorted(files - want)}")
    check(all(e[1] == "root/root" for e in entries), "everything in the .deb is root's")
    for mode, _, _, _, _, path in entries:
        expect = "drwxr-xr-x" if mode.startswith("d") else (
            "-rwxr-xr-x" if path.startswith("./usr/bin/") else "-rw-r--r--")
        check(mode == expect, f"{path} is {mode}, not {expect}")

    unpacked = os.path.join(work, "unpacked")
    subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
    for name in ("vemu", "vemu-capture"):
        binary = os.path.join(unpacked, "usr/bin", name)
        check(".symtab" not in run_tool(["readelf", "-S", binary]).stdout, f"{name} is stripped")
        missing = owning_packages(binary) - depends
        check(not missing, f"{name} loads libraries of {sorted(missing)}, not in Depends")


def group_lintian(args, work):
    need("lintian")
    deb = build_deb(args, work)
    r = run_tool(["lintian", "--display-info", deb])
    print(r.stdout, end="")
    errors = re.findall(r"^E: .*$", r.stdout, re.M)
    check(r.returncode == 0 and not errors, f"lintian: status {r.returncode}, {errors}")


GROUPS = {"files": group_files, "desktop": group_desktop, "appstream": group_appstream,
          "man": group_man, "deb": group_deb, "lintian": group_lintian}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the configured and built build tree")
    parser.add_argument("--source", required=True)
    parser.add_argument("--app-id", required=True)
    parser.add_argument("--version", required=True)
    args = parse(parser, GROUPS)
    return run(f"install {args.group}", lambda work: GROUPS[args.group](args, work), ["cmake"])


if __name__ == "__main__":
    sys.exit(main())
