#!/usr/bin/env python3
"""Writes the level file of the demo's tide-pool cove: two boards.

The left pool (8 x 8) drops shells from its top row by chance, with a
barnacle on a fixed cell and two rock cells that are not part of the board;
the cells below the rocks fill from the side. The right pool (6 x 8) drops
from its top row too, each spawner by a looping sequence, so it starts the
same on every run.

Usage: make-table-cove-level.py OUTPUT
"""
import struct
import sys

CELL = 264
RECORD = 105856
GRID = 20
SHELLS = 5      # prototypes 0..4: red, green, blue, yellow, purple
BARNACLE = 5    # prototype 5


def cell(active=True, fixed=False, no_match=False, figure=-1, spawner=None):
    """One 264-byte cell record. spawner: None, or a dict with 'chances' (30
    weights) or 'sequence' (prototype indices) and 'loop'."""
    flags = (1 if active else 0) | (4 if fixed else 0) | (64 if no_match else 0)
    data = bytearray(CELL)
    data[0] = flags
    struct.pack_into('<i', data, 4, figure)
    sequence = [-1] * 30
    chances = [0.0] * 30
    if spawner is not None:
        data[8] = 1
        data[12:16] = bytes([0, 0, 1, 0])  # side 2: figures fall down
        if 'sequence' in spawner:
            data[16] = 1
            data[17] = 1 if spawner.get('loop') else 0
            sequence[:len(spawner['sequence'])] = spawner['sequence']
        chances = spawner.get('chances', [100.0] * SHELLS + [0.0] * (30 - SHELLS))
    struct.pack_into('<30i', data, 24, *sequence)
    struct.pack_into('<30f', data, 144, *chances)
    return bytes(data)


def record(columns, rows, cells):
    """cells: {(column, row): cell bytes}; other cells are plain active ones."""
    data = bytearray(RECORD)
    struct.pack_into('<IIfI', data, 0, columns, rows, 3.0, 2)
    for r in range(GRID):
        for c in range(GRID):
            data[16 + (r * GRID + c) * CELL:16 + (r * GRID + c + 1) * CELL] = cells.get((c, r), cell())
    colours = [0xE2553FFF, 0x4BB85AFF, 0x3A7BE0FF, 0xF0CF36FF, 0xA04FD0FF, 0xC9C2B0FF]
    for k in range(30):
        struct.pack_into('<iI', data, 105616 + k * 8, k, colours[k] if k < len(colours) else 0xFFFFFFFF)
    return bytes(data)


def left_pool():
    cells = {(c, 0): cell(spawner={}) for c in range(8)}
    cells[(2, 3)] = cell(active=False)
    cells[(5, 3)] = cell(active=False)
    cells[(4, 6)] = cell(fixed=True, no_match=True, figure=BARNACLE)
    return record(8, 8, cells)


def right_pool():
    # Every column drops three shells in turn, over and over, so the pool
    # always starts the same, bottom row first:
    #     blue   purple red    red    green  yellow
    #     purple yellow blue   blue   red    green
    #     red    green  yellow yellow purple blue     (and again)
    # with no line of three; the middle two drop red, blue and yellow. Moving
    # the red of column 4 down a row lines up three reds in the bottom row.
    turns = [[2, 4, 0], [4, 3, 1], [0, 2, 3], [0, 2, 3], [1, 0, 4], [3, 1, 2]]
    cells = {(c, 0): cell(spawner={'sequence': turn * 10, 'loop': True}) for c, turn in enumerate(turns)}
    return record(6, 8, cells)


def main():
    records = [left_pool(), right_pool()]
    size = 32 + RECORD * len(records)
    header = struct.pack('<III', 0x4D334900, 2, size) + bytes(16) + struct.pack('<I', len(records))
    with open(sys.argv[1], 'wb') as out:
        out.write(header)
        for r in records:
            out.write(r)


if __name__ == '__main__':
    main()
