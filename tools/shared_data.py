"""Where the generators find the reference data and put the generated sources."""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def default_data_dir():
    """../shared/data beside the repository (or beside the worktree folder)."""
    for up in (("..", ".."), ("..", "..", "..")):
        d = os.path.join(HERE, *up, "shared", "data")
        if os.path.isdir(d):
            return d
    raise SystemExit("shared/data not found; pass it as the first argument")


def data_and_out_dirs(default_out):
    """The data folder and output folder from argv[1] and argv[2], with their defaults."""
    data = sys.argv[1] if len(sys.argv) > 1 else default_data_dir()
    out = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", *default_out)
    return data, out


def cfloat(text):
    """A C++ float literal of a decimal text: '20' gives '20.0f', '1.5e-05' gives '1.5e-05f'."""
    return text + ("f" if any(c in text for c in ".eE") else ".0f")
