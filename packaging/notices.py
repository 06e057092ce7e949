#!/usr/bin/env python3
"""Writes the licence notices of smsotp's shipped programs: smsotp's own licence (LICENSE) and
those of the libraries compiled into them or linked statically, from the table below and the
licence texts in packaging/licenses/.

  notices.py deb OUT CONTACT  the Debian package's copyright file, in Debian's machine-readable
                             format, naming CONTACT (the package's maintainer) for upstream
  notices.py windows OUT      the Windows zip's LICENSE.txt, with CRLF line ends
"""

import pathlib
import sys
import textwrap
from dataclasses import dataclass

SOURCE = pathlib.Path(__file__).resolve().parent.parent
LICENSE_TEXTS = SOURCE / "packaging" / "licenses"


@dataclass(frozen=True)
class Part:
    name: str  # as the Windows notices title it
    builds: tuple  # "deb", "windows"
    files: str  # Debian build: where the part comes from, as a copyright-file pattern
    copyright: str
    licence: str  # short name, as Debian's copyright format spells it
    comment: str = ""  # one paragraph, wrapped when written


@dataclass(frozen=True)
class Licence:
    title: str  # its full name in the Windows notices
    text: str  # the file in packaging/licenses/, or "" for smsotp's own (LICENSE)
    preamble: str = ""  # what stands before the text


GPL_WITH_EXCEPTION = "GPL-3+ with GCC-exception-3.1 exception"

LICENCES = {
    "Expat": Licence("MIT License (Expat)", ""),
    GPL_WITH_EXCEPTION: Licence(
        "GNU GPL, version 3 or later, with the GCC Runtime Library Exception 3.1",
        "GCC-exception-3.1.txt",
        "These runtime libraries are free software under the GNU General Public\n"
        "License as published by the Free Software Foundation, version 3 or (at\n"
        "your option) any later version, with the GCC Runtime Library Exception\n"
        "below, which lets programs compiled with GCC carry them under terms of\n"
        "their own choice. {gpl}",
    ),
    "BSL-1.0": Licence("Boost Software License 1.0", "BSL-1.0.txt"),
    "BSD-3-clause": Licence("BSD 3-clause licence", "BSD-3-clause.txt"),
    "ZPL-2.1": Licence("Zope Public License 2.1", "ZPL-2.1.txt"),
    "BSD-3-clause-Lockless": Licence("BSD 3-clause licence (Lockless Inc.)",
                                     "BSD-3-clause-Lockless.txt"),
}

GPL_WHERE = {
    "deb": "On Debian systems the GNU General\n"
           "Public License, version 3, is in /usr/share/common-licenses/GPL-3.",
    "windows": "The GNU General Public License,\n"
               "version 3, is at https://www.gnu.org/licenses/gpl-3.0.txt.",
}

BOTH = ("deb", "windows")
PARTS = [
    Part("smsotp", BOTH, "*", "2026 smsotp developers", "Expat"),
    Part("libstdc++ and libgcc, the GCC runtime libraries", BOTH,
         "usr/include/c++/* usr/lib/gcc/*/libstdc++.a usr/lib/gcc/*/libgcc.a "
         "usr/lib/gcc/*/libgcc_eh.a",
         "Free Software Foundation, Inc.", GPL_WITH_EXCEPTION,
         "Their headers' templates are compiled into every program; the libraries are linked "
         "statically into smsotp, and on Windows into every program."),
    Part("Boost (Asio, Beast, Stacktrace and the libraries they use)", BOTH,
         "usr/include/boost/* usr/lib/*/libboost_stacktrace_backtrace.a",
         "Boost project contributors\n"
         "2003-2022 Christopher M. Kohlhoff (Asio)\n"
         "2016-2019 Vinnie Falco (Beast)", "BSL-1.0",
         "Compiled in from the headers; Boost.Stacktrace's library is linked statically."),
    Part("libbacktrace", ("deb",), "usr/lib/gcc/*/libbacktrace.a",
         "2012-2022 Free Software Foundation, Inc.", "BSD-3-clause",
         "Linked statically with Boost.Stacktrace, which prints backtraces with it."),
    Part("fmt", BOTH, "usr/include/fmt/*", "2012-present Victor Zverovich", "Expat",
         "fmt's licence adds that portions of it embedded into object code by compiling may be "
         "redistributed in that form without its notices."),
    Part("nlohmann/json", BOTH, "usr/include/nlohmann/*", "2013-2022 Niels Lohmann", "Expat"),
    Part("The MinGW-w64 runtime", ("windows",), "", "2009-2016 the mingw-w64 project",
         "ZPL-2.1"),
    Part("winpthreads, the MinGW-w64 POSIX threads library", ("windows",), "",
         "2011-2016 mingw-w64 project", "Expat"),
    Part("winpthreads' pthread.h", ("windows",), "", "2010 Lockless Inc.",
         "BSD-3-clause-Lockless"),
]


def expat_text():
    """The MIT licence's terms from LICENSE, without its title and copyright line."""
    lines = (SOURCE / "LICENSE").read_text(encoding="utf-8").splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("Copyright")) + 1
    return "\n".join(lines[start:]).strip("\n")


def licence_text(short, build):
    licence = LICENCES[short]
    body = (LICENSE_TEXTS / licence.text).read_text(encoding="utf-8") if licence.text else expat_text()
    preamble = licence.preamble.format(gpl=GPL_WHERE[build])
    return (preamble + "\n\n" if preamble else "") + body.strip("\n")


def wrap(text):
    return textwrap.fill(text, width=72)


def field(name, value):
    """A copyright-file field: continuation lines indented, empty lines written as " ."."""
    first, *rest = value.split("\n")
    return "\n".join([f"{name}: {first}"] + [" " + line if line else " ." for line in rest])


def deb(contact):
    parts = [part for part in PARTS if "deb" in part.builds]
    paragraphs = ["\n".join([
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
        "Upstream-Name: smsotp",
        f"Upstream-Contact: {contact}",
        field("Comment", wrap("smsotp and smsotp-sandbox are built with parts of the libraries "
                              "below, compiled in from their headers or linked statically. Their "
                              "Files patterns name where those parts come from on the Debian "
                              "system that builds the package.")),
    ])]
    for part in parts:
        lines = [field("Files", part.files.replace(" ", "\n")), field("Copyright", part.copyright),
                 f"License: {part.licence}"]
        if part.comment:
            lines.append(field("Comment", wrap(part.comment)))
        paragraphs.append("\n".join(lines))
    for short in dict.fromkeys(part.licence for part in parts):
        paragraphs.append(field("License", short + "\n" + licence_text(short, "deb")))
    return "\n\n".join(paragraphs) + "\n"


def windows():
    parts = [part for part in PARTS if "windows" in part.builds]
    own, others = parts[0], parts[1:]
    sections = [(SOURCE / "LICENSE").read_text(encoding="utf-8").strip("\n"),
                "Third-party notices\n===================\n\n"
                "The programs in this folder contain parts of the following libraries, compiled\n"
                "in from their headers or linked statically."]
    assert own.name == "smsotp"
    for part in others:
        heading = part.name + "\n" + "-" * len(part.name)
        lines = [heading, "", "Copyright: " + part.copyright.replace("\n", "\n           "),
                 "Licence: " + LICENCES[part.licence].title]
        if part.comment:
            lines += ["", wrap(part.comment)]
        lines += ["", licence_text(part.licence, "windows")]
        sections.append("\n".join(lines))
    return "\n\n\n".join(sections).replace("\n", "\r\n") + "\r\n"


def main():
    build, out, *details = sys.argv[1:]
    text = {"deb": deb, "windows": windows}[build](*details)
    out = pathlib.Path(out)
    out.parent.mkdir(parents=True, exist_ok=True)
    out.write_bytes(text.encode("utf-8"))


if __name__ == "__main__":
    main()
