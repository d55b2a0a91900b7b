#!/usr/bin/python3
"""Prints one line per signal of a DBC file as Debian's canmatrix reads it.

Usage: dbc_reference.py <file.dbc>

Each line holds, separated by tabs: the message identifier (29 bits, decimal), "x" for an
extended frame or "s" for a standard one, the message name, its DLC, the signal name, the DBC
start bit, the length, "motorola" or "intel", "signed" or "unsigned", factor and offset as
"%.6g", and the multiplex role ("-", "M" for the multiplexor, or the multiplex value). The
signal database tests print the same lines from our reader and compare them as sorted lists.
The last line is "count <messages> <signals>".
"""
import sys
import warnings

warnings.filterwarnings("ignore")

import canmatrix.formats  # noqa: E402  (the formats it lacks complain on import)


def role(signal):
    if signal.is_multiplexer or signal.multiplex == "Multiplexor":
        return "M"
    if signal.multiplex is None:
        return "-"
    return str(int(signal.multiplex))


def main(path):
    matrix = canmatrix.formats.loadp_flat(path, import_type="dbc")
    signals = 0
    out = []
    for frame in matrix.frames:
        identifier = frame.arbitration_id
        for signal in frame.signals:
            signals += 1
            out.append("\t".join([
                str(identifier.id & 0x1FFFFFFF),
                "x" if identifier.extended else "s",
                frame.name,
                str(frame.size),
                signal.name,
                str(signal.get_startbit(bit_numbering=1, start_little=False)),
                str(signal.size),
                "intel" if signal.is_little_endian else "motorola",
                "signed" if signal.is_signed else "unsigned",
                "%.6g" % float(signal.factor),
                "%.6g" % float(signal.offset),
                role(signal),
            ]))
    out.append("count %d %d" % (len(matrix.frames), signals))
    sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.stderr.write("usage: dbc_reference.py <file.dbc>\n")
        sys.exit(2)
    main(sys.argv[1])
