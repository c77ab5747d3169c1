#!/usr/bin/env python3
"""Lays a real camera photo out with IFD0 behind IFD1, as some cameras write it.

IFD0's entry table moves to the end of the EXIF block and the TIFF header points at it; its values,
the EXIF IFD, IFD1 and the thumbnail stay where the camera put them, so every other offset is still
true. The table's old place is cleared. Usage: move_ifd0_last.py in.jpg out.jpg
"""
import struct
import sys


def exif_segment(data):
    pos = 2
    while pos + 4 <= len(data):
        marker = data[pos + 1]
        length = struct.unpack('>H', data[pos + 2:pos + 4])[0]
        if marker == 0xE1 and data[pos + 4:pos + 10] == b'Exif\0\0':
            return pos, length
        pos += 2 + length
    sys.exit('no EXIF segment')


def main():
    data = bytearray(open(sys.argv[1], 'rb').read())
    marker, length = exif_segment(data)
    tiff = marker + 10
    order = '<' if data[tiff:tiff + 2] == b'II' else '>'
    ifd0 = struct.unpack(order + 'I', data[tiff + 4:tiff + 8])[0]
    count = struct.unpack(order + 'H', data[tiff + ifd0:tiff + ifd0 + 2])[0]
    size = 2 + 12 * count + 4
    table = bytes(data[tiff + ifd0:tiff + ifd0 + size])
    end = marker + 2 + length
    pad = b'\0' if (end - tiff) % 2 else b''
    moved = end - tiff + len(pad)
    data[tiff + ifd0:tiff + ifd0 + size] = bytes(size)
    data[tiff + 4:tiff + 8] = struct.pack(order + 'I', moved)
    data[end:end] = pad + table
    data[marker + 2:marker + 4] = struct.pack('>H', length + len(pad) + size)
    open(sys.argv[2], 'wb').write(data)


if __name__ == '__main__':
    main()
