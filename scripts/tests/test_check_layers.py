#!/usr/bin/env python3
"""Tests of scripts/check-layers on small fixture trees."""
import importlib.machinery
import importlib.util
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-layers")


def load_checker():
    loader = importlib.machinery.SourceFileLoader("check_layers", SCRIPT)
    spec = importlib.util.spec_from_loader(loader.name, loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


checker = load_checker()

# A layered area: two flat folders, a nested one and one above them all.
README = textwrap.dedent("""\
    # area

    ## Folders

    | folder | what it holds | may use |
    |---|---|---|
    | `base/` | strings | nothing |
    | `core/` | signals | `base` |
    | `logdata/` | log reads | `base/`, `core/` |
    | `maths/language/` | the lexer | `logdata` |
    | `app/` | the rest | every folder above |

    ## Includes

    | folder | may use |
    |---|---|
    | `ignored/` | `nothing-here` |
    """)

CLEAN_FILES = {
    "base/base_string.h": "#pragma once\n#include <string>\n",
    "base/base_string.cpp": '#include "base/base_string.h"\n#include <cstring>\n',
    "core/core_signal.h": '#pragma once\n#include "base/base_string.h"\n#include "core/core_slot.h"\n',
    "core/core_slot.h": "#pragma once\n",
    "logdata/logdata_source.h": '#include "core/core_signal.h"\n#include "base/base_string.h"\n',
    "maths/language/lexer.h": '#include "logdata/logdata_source.h"\n#include "maths/language/token.h"\n',
    "maths/language/token.h": "#pragma once\n",
    "app/app_main.cpp": '#include "maths/language/lexer.h"\n#include "base/base_string.h"\n'
                        '#include <wx/wx.h>\n#include "config.h"\n',
}


def write_tree(folder, readme, files):
    with open(os.path.join(folder, "README.md"), "w", encoding="utf-8") as f:
        f.write(readme)
    for path, text in files.items():
        full = os.path.join(folder, "src", path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


def run_checker(readme, files):
    """(exit status, output lines) of the checker on a fixture tree."""
    with tempfile.TemporaryDirectory() as folder:
        write_tree(folder, readme, files)
        result = subprocess.run([sys.executable, SCRIPT, "README.md", "src"], cwd=folder,
                                capture_output=True, text=True)
    return result.returncode, result.stdout.splitlines()


class CleanTreeTest(unittest.TestCase):
    def test_layered_tree_passes_silently(self):
        # Downward includes, includes within one folder, nested folders, "every folder above",
        # outside libraries and headers not in the area.
        self.assertEqual(run_checker(README, CLEAN_FILES), (0, []))


class IncludeFaultTest(unittest.TestCase):
    CASES = [
        ("an upward include",
         {"base/base_string.cpp": '#include "base/base_string.h"\n\n#include "core/core_signal.h"\n'},
         ["src/base/base_string.cpp:3: base/ may not use core/"]),
        ("a sideways include the table does not allow",
         {"logdata/logdata_rate.cpp": '#include "maths/language/token.h"\n'},
         ["src/logdata/logdata_rate.cpp:1: logdata/ may not use maths/language/"]),
        ("a nested folder including upwards",
         {"maths/language/parser.cpp": '#include "app/app_main.cpp"\n'},
         ["src/maths/language/parser.cpp:1: maths/language/ may not use app/"]),
        ("an upward include in angle brackets",
         {"core/core_slot.cpp": "#include <logdata/logdata_source.h>\n"},
         ["src/core/core_slot.cpp:1: core/ may not use logdata/"]),
        ("a bare include of a file of another folder",
         {"app/app_view.cpp": '#include "core_signal.h"\n'},
         ["src/app/app_view.cpp:1: includes core_signal.h without its folder"]),
        ("a bare include of a file of its own folder",
         {"core/core_slot.cpp": '#include "core_slot.h"\n'},
         ["src/core/core_slot.cpp:1: includes core_slot.h without its folder"]),
        ("spaces after the hash",
         {"base/base_hash.cpp": '#  include "app/app_main.cpp"\n'},
         ["src/base/base_hash.cpp:1: base/ may not use app/"]),
    ]

    def test_faulty_includes_name_file_line_and_folders(self):
        for name, extra, expected in self.CASES:
            with self.subTest(name):
                self.assertEqual(run_checker(README, {**CLEAN_FILES, **extra}), (1, expected))

    def test_include_relative_to_its_own_folder_fails(self):
        readme = README.replace("| `app/` |", "| `maths/` | all of maths | every folder above |\n| `app/` |")
        files = {**CLEAN_FILES, "maths/maths_all.h": '#include "language/lexer.h"\n'}
        self.assertEqual(run_checker(readme, files),
                         (1, ["src/maths/maths_all.h:1: includes language/lexer.h without its folder"]))

    def test_includes_not_resolving_in_the_area_are_ignored(self):
        # Another area has a model/ folder too; only files that exist here count.
        readme = README.replace("| `app/` |", "| `model/` | models | `base` |\n| `app/` |")
        files = {**CLEAN_FILES,
                 "model/model_list.h": '#pragma once\n',
                 "base/base_other.cpp": '#include "model/setup_node.h"\n#include "units/kelm_units.h"\n'
                                        '#include "ft2build.h"\n#include <model/kelm_itemmodel.h>\n'
                                        '// #include "app/app_main.cpp"\n'}
        self.assertEqual(run_checker(readme, files), (0, []))


class FolderFaultTest(unittest.TestCase):
    def test_unlisted_folders_and_files_in_the_root_fail(self):
        files = {**CLEAN_FILES,
                 "gui/gui_widget.h": '#include "app/app_main.cpp"\n',
                 "gui/gui_window.h": "",
                 "maths/maths_lexer.h": "",
                 "stray.cpp": "",
                 "notes/readme.txt": ""}
        self.assertEqual(run_checker(README, files), (1, [
            "src/stray.cpp: a file directly in the src root, outside every folder",
            "src/gui/: a folder the layer table does not list",
            "src/maths/: a folder the layer table does not list",
        ]))


class FlatAreaTest(unittest.TestCase):
    # An area without concern folders: its one row names the src root itself.
    README = "## Folders\n\n| folder | what it holds | may use |\n|---|---|---|\n| `src/` | all of it | nothing |\n"

    def test_files_in_the_root_belong_to_its_row(self):
        files = {"lib_model.h": "#pragma once\n#include <string>\n",
                 "lib_reader.cpp": '#include "lib_model.h"\n#include "kelm/kelm_string.h"\n'}
        self.assertEqual(run_checker(self.README, files), (0, []))

    def test_subfolders_are_still_unlisted(self):
        files = {"lib_model.h": '#include "extra/lib_extra.h"\n', "extra/lib_extra.h": ""}
        self.assertEqual(run_checker(self.README, files), (1, [
            "src/extra/: a folder the layer table does not list",
            "src/lib_model.h:1: src/ may not use extra/",
        ]))


class TableTest(unittest.TestCase):
    def parse(self, rows, before="| folder | what | may use |\n|---|---|---|\n"):
        return checker.parse_layers("## Folders\n\n" + before + rows, "README.md")

    def test_may_use_cells(self):
        cases = [
            ("nothing", "| `a/` | x | nothing |\n", {"a": set()}),
            ("names with and without slash",
             "| `a/` | x | nothing |\n| `b/` | x | `a/` |\n| `c/` | x | `a`, `b/` |\n",
             {"a": set(), "b": {"a"}, "c": {"a", "b"}}),
            ("names joined by and",
             "| `a/` | x | nothing |\n| `b/` | x | nothing |\n| `c/` | x | `a` and `b` |\n",
             {"a": set(), "b": set(), "c": {"a", "b"}}),
            ("every folder above",
             "| `a/` | x | nothing |\n| `b/` | x | nothing |\n| `c/` | x | every folder above |\n",
             {"a": set(), "b": set(), "c": {"a", "b"}}),
            ("nested folders",
             "| `logdata/` | x | nothing |\n| `maths/language/` | x | `logdata/` |\n"
             "| `maths/` | x | `maths/language` |\n",
             {"logdata": set(), "maths/language": {"logdata"}, "maths": {"maths/language"}}),
        ]
        for name, rows, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.parse(rows), (expected, []))

    def test_table_faults(self):
        cases = [
            ("a folder below its row",
             "| `a/` | x | `b` |\n| `b/` | x | nothing |\n",
             ["README.md:5: a/ may use b/, which is not listed above it"]),
            ("its own folder",
             "| `a/` | x | `a` |\n",
             ["README.md:5: a/ may use a/, which is not listed above it"]),
            ("a folder listed nowhere",
             "| `a/` | x | nothing |\n| `b/` | x | `a`, `zz` |\n",
             ["README.md:6: b/ may use zz/, which is not listed above it"]),
            ("names without backticks",
             "| `a/` | x | nothing |\n| `b/` | x | a |\n",
             ["README.md:6: b/ may use 'a': neither \"nothing\", \"every folder above\" nor folders in backticks"]),
            ("an empty cell",
             "| `a/` | x |  |\n",
             ["README.md:5: a/ may use '': neither \"nothing\", \"every folder above\" nor folders in backticks"]),
            ("a folder without its slash",
             "| `a` | x | nothing |\n",
             ["README.md:5: '`a`' is not a folder in backticks with a trailing slash"]),
            ("a folder listed twice",
             "| `a/` | x | nothing |\n| `a/` | x | nothing |\n",
             ["README.md:6: a/ is listed twice"]),
            ("rows after text, not after the table",
             "| `a/` | x | nothing |\n\nText.\n\n| `b/` | x | nothing |\n",
             ["README.md:9: table rows without a header row"]),
            ("a row without its may use cell",
             "| `a/` | x |\n",
             ['README.md:5: a/ has no "may use" cell']),
        ]
        for name, rows, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.parse(rows)[1], expected)

    def test_faulty_table_fails_the_check(self):
        readme = README.replace("| `core/` | signals | `base` |", "| `core/` | signals | `app` |")
        status, output = run_checker(readme, CLEAN_FILES)
        self.assertEqual(status, 1)
        self.assertIn("README.md:8: core/ may use app/, which is not listed above it", output)
        self.assertIn("src/core/core_signal.h:2: core/ may not use base/", output)

    def test_missing_section_or_table(self):
        cases = [
            ("no section", "# area\n\n## Layers\n\n| folder | may use |\n|---|---|\n| `a/` | nothing |\n",
             ['README.md: no section "## Folders"']),
            ("no may use table", "## Folders\n\n| folder | what |\n|---|---|\n| `a/` | x |\n",
             ['README.md: the section "## Folders" has no table with a "may use" column']),
            ("rows without a header", "## Folders\n\nText.\n\n| `a/` | x | nothing |\n",
             ["README.md:5: table rows without a header row"]),
        ]
        for name, readme, expected in cases:
            with self.subTest(name):
                self.assertEqual(checker.parse_layers(readme, "README.md"), ({}, expected))


class KelmLikeReadmeTest(unittest.TestCase):
    # The shape of externals/kelm/README.md: a table of later folders without "may use", other
    # sections with tables of their own.
    README = textwrap.dedent("""\
        # kelm: the foundation library

        Intro with a | pipe.

        ## Folders

        Dependencies flow one way.

        | folder | what it holds | may use |
        |---|---|---|
        | `base/` | the string type | nothing |
        | `core/` | signals, the arena | `base` |
        | `text/` | conversions | `base`, `core` |
        | `xml/` | the XML tokenizer | every folder above |
        | `units/` | units | every folder above |

        A folder that later work adds, in the same order:

        | folder | what it will hold |
        |---|---|
        | `gui/` | the widget toolkit |

        ```
        | `fenced/` | not a row | nothing |
        ```

        ### Notes inside the section

        No includes upwards.

        ## Conventions

        | what | kelm | may use |
        |---|---|---|
        | namespaces | lower case | x |
        """)

    def test_parses(self):
        self.assertEqual(checker.parse_layers(self.README, "README.md"), ({
            "base": set(),
            "core": {"base"},
            "text": {"base", "core"},
            "xml": {"base", "core", "text"},
            "units": {"base", "core", "text", "xml"},
        }, []))

    def test_planned_folder_is_not_listed(self):
        files = {"base/kelm_string.h": "",
                 "units/kelm_units.h": '#include "xml/kelm_xml.h"\n#include "base/kelm_string.h"\n',
                 "xml/kelm_xml.h": '#include "text/kelm_text.h"\n',
                 "text/kelm_text.h": "",
                 "gui/kelm_widget.h": ""}
        self.assertEqual(run_checker(self.README, files),
                         (1, ["src/gui/: a folder the layer table does not list"]))

    def test_a_table_split_by_a_blank_line_is_a_fault(self):
        split = self.README.replace("| `text/` | conversions | `base`, `core` |\n",
                                    "| `text/` | conversions | `base`, `core` |\n\n")
        allowed, faults = checker.parse_layers(split, "README.md")
        self.assertEqual(faults, ["README.md:15: table rows without a header row"])
        self.assertNotIn("xml", allowed)


class NestedReadmeTest(unittest.TestCase):
    # A folder of the area with concern folders and a README of its own, as gui/ of the
    # foundation: the outer README lists it once, its own orders the folders inside it.
    OUTER = textwrap.dedent("""\
        ## Folders

        | folder | what it holds | may use |
        |---|---|---|
        | `base/` | strings | nothing |
        | `gui/` | the toolkit | every folder above |
        """)
    INNER = textwrap.dedent("""\
        ## Folders

        | folder | what it holds | may use |
        |---|---|---|
        | `gui/theme/` | colours | nothing |
        | `gui/app/` | the application | every folder above |
        """)

    def run_both(self, files):
        with tempfile.TemporaryDirectory() as folder:
            write_tree(folder, self.OUTER, files)
            with open(os.path.join(folder, "src", "gui", "README.md"), "w", encoding="utf-8") as f:
                f.write(self.INNER)
            outer = checker.check_area(os.path.join(folder, "README.md"), os.path.join(folder, "src"),
                                       "README.md", "src")
            inner = checker.check_area(os.path.join(folder, "src", "gui", "README.md"),
                                       os.path.join(folder, "src"), "gui/README.md", "src")
        return outer, inner

    def test_each_readme_checks_its_own_order(self):
        files = {
            "base/base.h": "",
            "gui/theme/colour.h": '#include "base/base.h"\n',
            "gui/app/app.h": '#include "gui/theme/colour.h"\n#include "base/base.h"\n',
        }
        self.assertEqual(self.run_both(files), ([], []))
        cases = [
            ("inner folder upwards", {"gui/theme/colour.h": '#include "gui/app/app.h"\n'},
             [], ["src/gui/theme/colour.h:1: gui/theme/ may not use gui/app/"]),
            ("an inner folder the inner table lacks", {"gui/grid/grid.h": '#include "gui/app/app.h"\n'},
             [], ["src/gui/grid/: a folder the layer table does not list"]),
            ("a file directly in the nested folder", {"gui/loose.h": ""},
             [], ["src/gui/: a folder the layer table does not list"]),
            ("the outer order still holds", {"base/base.h": '#include "gui/app/app.h"\n'},
             ["src/base/base.h:1: base/ may not use gui/"], []),
        ]
        for name, changed, outer_faults, inner_faults in cases:
            with self.subTest(name):
                self.assertEqual(self.run_both({**files, **changed}), (outer_faults, inner_faults))

    def test_the_repository_is_found_whole(self):
        repository = os.path.normpath(os.path.join(os.path.dirname(SCRIPT), ".."))
        areas = {os.path.relpath(readme, repository): os.path.relpath(root, repository)
                 for readme, root in checker.find_areas(repository)}
        self.assertEqual(areas["externals/kelm/README.md"], "externals/kelm/kelm/src")
        self.assertEqual(areas["externals/kelm/kelm/src/gui/README.md"], "externals/kelm/kelm/src")
        self.assertEqual(areas["setup/README.md"], "setup/src")
        self.assertEqual(areas["app/mainframe/README.md"], "app/mainframe/src")


if __name__ == "__main__":
    unittest.main()
