#!/usr/bin/env python3
"""Test programs compile their sources in unity batches: the sources of one
folder meet in one translation unit. A free function defined in two of them
under one name is then either an error or, when the parameters differ, an
overload that silently takes the other file's calls (a call pattern(1300, 99)
meant for pattern(size_t, uint32_t) went to another file's pattern(int, int)).
This check lists the names of free functions defined in more than one test
source of a folder. GoogleTest's PrintTo overloads are chosen by type and
allowed; a source with its own main is a program of its own.

usage: unity_names.py FOLDER   (exit 1 and a list when a name repeats)"""

import collections
import os
import re
import sys

DEFINITION = re.compile(
    r'^(?!TEST|INSTANTIATE|TYPED|REGISTER|class |struct |enum |namespace |using |return |template|static_assert|#|//)'
    r'[A-Za-z_][\w:<>,\s\*&]*?[\s\*&]([A-Za-z_]\w*)\(')
ALLOWED = {'PrintTo', 'operator', 'main'}


def definitions(path):
    names = set()
    with open(path, errors='replace') as source:
        for line in source:
            match = DEFINITION.match(line)
            if match and not line.rstrip().endswith(';'):
                names.add(match.group(1))
    return names


def main(root):
    clashes = 0
    for folder, subfolders, files in os.walk(root):
        # The layout checks' own sample folders break the rules on purpose.
        subfolders[:] = sorted(s for s in subfolders if os.path.join(folder, s) != os.path.join(root, 'layout'))
        owners = collections.defaultdict(list)
        for name in sorted(f for f in files if f.endswith('.cpp')):
            found = definitions(os.path.join(folder, name))
            if 'main' in found:
                continue
            for function in found - ALLOWED:
                owners[function].append(name)
        for function, sources in sorted(owners.items()):
            if len(sources) > 1:
                clashes += 1
                print(f"{os.path.relpath(folder, root)}: {function}() in {', '.join(sources)}")
    print(f"{clashes} function name(s) defined in two sources of one folder")
    return 1 if clashes else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
