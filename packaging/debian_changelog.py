#!/usr/bin/env python3
"""Writes the Debian package's changelog from CHANGELOG.md.

  debian_changelog.py CHANGELOG.md MAINTAINER OUT

smsotp's package is native (its version has no Debian revision), so Debian reads
/usr/share/doc/smsotp/changelog.gz as a Debian changelog: each release of CHANGELOG.md
("## VERSION (YYYY-MM-DD)", then paragraphs and "- " items) becomes one entry, its text as
"  * " items wrapped to 78 columns, signed by the maintainer at midnight UTC of the release day.
The changes under "## Unreleased", above the releases, belong to no release yet and are left out.
"""

import datetime
import re
import sys
import textwrap

HEADING = re.compile(r"^## (\S+) \((\d{4}-\d{2}-\d{2})\)$")


def items(body):
    """The release's paragraphs and "- " items, each as one line."""
    found, new_item = [], True
    for line in body:
        if not line.strip():
            new_item = True
        elif line.startswith("- ") or new_item:
            found.append(line.removeprefix("- ").strip())
            new_item = False
        else:
            found[-1] += " " + line.strip()
    return found


def releases(markdown):
    """(version, date, items) of each release, newest first as the file keeps them."""
    found = []
    for line in markdown.splitlines():
        heading = HEADING.match(line)
        if heading:
            found.append((heading[1], heading[2], []))
        elif line == "## Unreleased" and not found:
            continue
        elif line.startswith("## "):
            sys.exit(f"CHANGELOG.md: a release heading reads '## VERSION (YYYY-MM-DD)': {line}")
        elif found:
            found[-1][2].append(line)
    return [(version, date, items(body)) for version, date, body in found]


def entry(version, date, items, maintainer):
    day = datetime.datetime.strptime(date, "%Y-%m-%d").replace(tzinfo=datetime.timezone.utc)
    lines = [f"smsotp ({version}) unstable; urgency=medium", ""]
    for item in items:
        lines += textwrap.wrap(item.replace("`", ""), 78, initial_indent="  * ",
                               subsequent_indent="    ", break_on_hyphens=False)
    lines += ["", f" -- {maintainer}  {day.strftime('%a, %d %b %Y %H:%M:%S +0000')}"]
    return "\n".join(lines) + "\n"


def main():
    source, maintainer, out = sys.argv[1:]
    with open(source, encoding="utf-8") as file:
        found = releases(file.read())
    if not found:
        sys.exit(f"{source} names no release")
    text = "\n".join(entry(*release, maintainer) for release in found)
    with open(out, "w", encoding="utf-8", newline="\n") as file:
        file.write(text)


if __name__ == "__main__":
    main()
