"""Reads a CAN trace and prints its 29-bit data frames, the address claims
and the completed broadcast transfers, for the trace test of the display's
CAN stack.

Candump -L ("(ts) canX ID#DATA") and PCAN-View .trc traces are read with
python-can; the other text forms of the samples (candump's default and old
layouts, an RP1210 log, a gateway's text) by the patterns below. Output lines:
  F <id> <data hex>        every frame, in order
  C <source> <name hex>    an address claim and its NAME (struct, '<Q')
  B <source> <pgn> <hex>   a broadcast transfer put together from its frames
  R <source> <dest>        an RTS between two other nodes
  N <reader>               which reader took the file
"""
import re
import struct
import sys

path = sys.argv[1]
frames = []
reader = None


def python_can_frames():
    import can
    if path.endswith(".trc"):
        messages = can.TRCReader(path)
    else:
        messages = can.CanutilsLogReader(path)
    out = []
    for m in messages:
        if m.is_extended_id and not m.is_remote_frame and not m.is_error_frame and m.dlc <= 8:
            out.append((m.arbitration_id, bytes(m.data)))
    return out


patterns = [
    re.compile(r"<0x([0-9A-Fa-f]{8})>\s+\[(\d)\]\s+((?:[0-9A-Fa-f]{2}\s*)*)"),
    re.compile(r"\b([0-9A-Fa-f]{8})\s+\[(\d)\]\s+((?:[0-9A-Fa-f]{2}\s*)*)"),
    re.compile(r"^\d\d:\d\d:\d\d\.\d+\s+R\s+([0-9A-Fa-f]{8})\s+()((?:[0-9A-Fa-f]{2}\s*)*)$"),
    re.compile(r"^\d+\.\d+\t([0-9A-Fa-f]{8})()((?:[0-9A-Fa-f]{2})*)\t"),
]


def text_frames():
    out = []
    with open(path, errors="replace") as f:
        for line in f:
            for p in patterns:
                m = p.search(line.strip())
                if m:
                    data = bytes.fromhex(m.group(3).replace(" ", ""))
                    if m.group(2) and int(m.group(2)) != len(data):
                        break
                    if len(data) <= 8:
                        out.append((int(m.group(1), 16), data))
                    break
    return out


try:
    frames = python_can_frames()
    reader = "python-can"
except Exception:
    frames = []
if not frames:
    frames = text_frames()
    reader = "text"
print("N", reader)

broadcasts = {}
for ident, data in frames:
    print("F %08X %s" % (ident, data.hex()))
    pf = (ident >> 16) & 0xFF
    ps = (ident >> 8) & 0xFF
    src = ident & 0xFF
    if pf == 0xEE and len(data) == 8:
        (name,) = struct.unpack("<Q", data)
        print("C %d %016X" % (src, name))
    elif pf == 0xEC and len(data) == 8 and data[0] == 0x20 and ps == 0xFF:
        size, packets = struct.unpack("<HB", data[1:4])
        pgn = data[5] | (data[6] << 8) | ((data[7] & 3) << 16)
        if 1 <= size <= 1785 and packets == (size + 6) // 7:
            broadcasts[src] = [pgn, size, 1, bytearray()]
        else:
            broadcasts.pop(src, None)
    elif pf == 0xEC and len(data) == 8 and data[0] == 0x10 and ps != 0xFF:
        print("R %d %d" % (src, ps))
    elif pf == 0xEB and ps == 0xFF and src in broadcasts and len(data) >= 1:
        pgn, size, expected, got = broadcasts[src]
        if data[0] != expected:
            broadcasts.pop(src)
            continue
        got += data[1:8]
        broadcasts[src][2] = expected + 1
        if len(got) >= size:
            print("B %d %d %s" % (src, pgn, bytes(got[:size]).hex()))
            broadcasts.pop(src)
