#!/usr/bin/env python3
"""Writes the Windows zip's README.txt: README.md less the sections a Windows user has no use
for (building on Debian, the Debian package, the Linux demo, OpenSSL's trust, shell scripting)
and less its pictures, with CRLF line ends for Notepad.

  windows_readme.py README.md OUT
"""

import re
import sys

# Titles of the sections left out, each with its subsections. A title missing from README.md is
# an error, so that renaming a section cannot quietly put it into the zip.
LEFT_OUT = (
    "Two commands",
    "Install",
    "Try it: `scripts/demo`",
    "TLS trust",
    "Scripting in a POSIX shell",
)

HEADING = re.compile(r"(#+) (.*)")


def windows_part(markdown):
    kept = []
    found = set()
    skip_below = None  # the level of the section being left out, if any
    in_code = False
    for line in markdown.split("\n"):
        if line.startswith("```"):
            in_code = not in_code
        heading = None if in_code else HEADING.fullmatch(line)
        if heading:
            level, title = len(heading.group(1)), heading.group(2)
            if skip_below is not None and level <= skip_below:
                skip_below = None
            if skip_below is None and title in LEFT_OUT:
                found.add(title)
                skip_below = level
        if skip_below is None and not line.startswith("!["):
            kept.append(line)
    missing = [title for title in LEFT_OUT if title not in found]
    if missing:
        sys.exit(f"windows_readme.py: no section {', '.join(missing)} in README.md")
    text = re.sub(r"\n{3,}", "\n\n", "\n".join(kept))
    if "DEVELOPMENT.md" in text:
        sys.exit("windows_readme.py: a kept section points at the developers' guide")
    return text


def main():
    source, out = sys.argv[1:]
    with open(source, encoding="utf-8") as file:
        text = windows_part(file.read())
    with open(out, "w", encoding="utf-8", newline="\r\n") as file:
        file.write(text)


if __name__ == "__main__":
    main()
