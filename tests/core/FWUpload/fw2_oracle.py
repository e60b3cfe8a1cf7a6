#!/usr/bin/env python3
"""Builds a boom-controller ".fw2" file around an S-record image and works
out, on its own, the transfer blocks the display must cut from it.

    fw2_oracle.py check                       prints the CRC of "123456789"
    fw2_oracle.py build IMAGE OUT BLOCKS      writes OUT and the blocks (one hex line each)

Header: 236 filler bytes, the tag "VC SWIFTA 2010", 2 spare bytes, four
version bytes, two 16-byte texts, 46 spare bytes, the image's
CRC-16/MODBUS and its length (both big-endian), then the image.
"""
import struct
import sys

import crcmod.predefined


def modbus(data):
    return crcmod.predefined.mkCrcFun('modbus')(data)


def header(image, version=(7, 8, 9, 10)):
    return struct.pack('>236s14s2s4B16s16s46sHI',
                       bytes(range(236)), b'VC SWIFTA 2010', b'\0\0', *version,
                       b'oracle text one.', b'oracle text two.', b'\0' * 46,
                       modbus(image), len(image))


def records(image):
    """(address, data) of every S1, S2 and S3 line."""
    for line in image.decode('ascii').splitlines():
        line = line.strip()
        if len(line) < 4 or line[0] != 'S' or line[1] not in '123':
            continue
        raw = bytes.fromhex(line[2:])
        width = {'1': 2, '2': 3, '3': 4}[line[1]]
        count, body, checksum = raw[0], raw[1:-1], raw[-1]
        assert count == len(raw) - 1, line
        assert (~(sum(raw[:-1])) & 0xFF) == checksum, line
        yield int.from_bytes(body[:width], 'big'), body[width:]


def blocks(image):
    out = []
    start = None
    data = b''
    expected = None
    for address, chunk in records(image):
        if start is not None and (address != expected or len(data) + len(chunk) > 256):
            out.append((start, data))
            start = None
        if start is None:
            start, data = address, b''
        data += chunk
        expected = address + len(chunk)
    out.append((start or 0, data) if start is not None else None)
    result = []
    for item in out:
        if item is None:
            result.append(b'\x00')  # no data: the XOR byte alone
            continue
        block = struct.pack('>I', item[0]) + item[1]
        x = 0
        for b in block:
            x ^= b
        result.append(block + bytes([x]))
    return result


def main():
    if sys.argv[1] == 'check':
        print('%04X' % modbus(b'123456789'))
        return
    _, _, image_path, out_path, blocks_path = sys.argv
    image = open(image_path, 'rb').read()
    open(out_path, 'wb').write(header(image) + image)
    with open(blocks_path, 'w') as f:
        for block in blocks(image):
            f.write(block.hex().upper() + '\n')


if __name__ == '__main__':
    main()
