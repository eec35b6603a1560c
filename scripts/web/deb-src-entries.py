#!/usr/bin/env python3
"""Prints deb822 'deb-src' stanzas mirroring this machine's Debian or Ubuntu 'deb' sources.

Reads one-line .list files and deb822 .sources files; keeps only sources whose downloaded
Release file names Debian or Ubuntu as origin, so third-party repositories (which rarely
publish sources) do not break 'apt-get update'.
Usage: deb-src-entries.py PATH...   (files or folders such as /etc/apt/sources.list.d)
"""
import os
import re
import sys

LISTS = "/var/lib/apt/lists"
DISTRO_ORIGINS = {"Debian", "Ubuntu"}


def source_files(paths):
    for path in paths:
        if os.path.isdir(path):
            for name in sorted(os.listdir(path)):
                if name.endswith((".list", ".sources")):
                    yield os.path.join(path, name)
        elif os.path.isfile(path):
            yield path


def parse_one_line(text):
    for line in text.splitlines():
        line = line.split("#", 1)[0].strip()
        if not line.startswith("deb "):
            continue
        options = {}
        m = re.match(r"deb\s+\[([^\]]*)\]\s+(.*)", line)
        rest = line[4:].strip()
        if m:
            for opt in m.group(1).split():
                if "=" in opt:
                    k, v = opt.split("=", 1)
                    options[k.strip()] = v.strip()
            rest = m.group(2)
        words = rest.split()
        if len(words) < 2:
            continue
        entry = {"URIs": words[0], "Suites": words[1], "Components": " ".join(words[2:])}
        if "signed-by" in options:
            entry["Signed-By"] = options["signed-by"]
        yield entry


def parse_deb822(text):
    for block in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in block.splitlines():
            if line.startswith("#"):
                continue
            if line[:1] in (" ", "\t") and key:
                fields[key] += "\n" + line
                continue
            if ":" in line:
                key, value = line.split(":", 1)
                key = key.strip()
                fields[key] = value.strip()
        types = fields.get("Types", "").split()
        if "deb" not in types or fields.get("Enabled", "yes").lower() == "no":
            continue
        entry = {k: fields[k] for k in ("URIs", "Suites", "Components", "Signed-By") if k in fields}
        if "URIs" in entry and "Suites" in entry:
            yield entry


def release_origin(uri, suite):
    base = re.sub(r"^[a-z+]+://", "", uri).rstrip("/").replace("/", "_")
    for name in (f"{base}_dists_{suite}_InRelease", f"{base}_dists_{suite}_Release"):
        try:
            with open(os.path.join(LISTS, name), errors="replace") as f:
                for line in f:
                    if line.startswith("Origin:"):
                        return line.split(":", 1)[1].strip()
        except OSError:
            pass
    return None


def main(paths):
    seen = set()
    stanzas = []
    for path in source_files(paths):
        with open(path, errors="replace") as f:
            text = f.read()
        entries = parse_deb822(text) if path.endswith(".sources") else parse_one_line(text)
        for entry in entries:
            suites = [s for s in entry["Suites"].split()
                      if all(release_origin(u, s) in DISTRO_ORIGINS for u in entry["URIs"].split())]
            if not suites:
                continue
            key = (entry["URIs"], " ".join(suites), entry.get("Components", ""))
            if key in seen:
                continue
            seen.add(key)
            lines = ["Types: deb-src", f"URIs: {entry['URIs']}", f"Suites: {' '.join(suites)}"]
            if entry.get("Components"):
                lines.append(f"Components: {entry['Components']}")
            if entry.get("Signed-By"):
                lines.append(f"Signed-By: {entry['Signed-By']}")
            stanzas.append("\n".join(lines))
    print("\n\n".join(stanzas))


if __name__ == "__main__":
    main(sys.argv[1:])
