#!/usr/bin/env python3
"""Reads the MQTT, NAT, REST and time-sync sections of a device image, as the device
documentation lays them out, and prints them as JSON.

Usage: decode_sections.py IMAGE
"""
import json
import struct
import sys

# Start and end offsets of each section in the image header.
SECTIONS = {"mqtt": 44, "nat": 76, "rest": 100, "timesync": 112}


def text(raw):
    return raw.split(b"\0", 1)[0].decode("latin-1")


def mqtt(data):
    assert data[:4] == b"\x11\xee\x22\xff", data[:4]
    pos = 4
    (count,) = struct.unpack_from("<H", data, pos)
    pos += 2
    publish = []
    for _ in range(count):
        name = text(data[pos:pos + 64])
        qos_retain, payload, n, on_change, periodic, lwt = struct.unpack_from("<BBHHHB", data, pos + 64)
        pos += 76
        blocks = []
        for _ in range(n):
            block, props, change, quality, trigger = struct.unpack_from("<HBfHH", data, pos)
            blocks.append({"block": block, "properties": props, "change": change,
                           "quality": quality, "trigger": trigger})
            pos += 11
        publish.append({"name": name, "qos": qos_retain & 3, "retain": qos_retain >> 7, "payload": payload,
                        "onChange": on_change, "periodic": periodic, "lwt": lwt, "blocks": blocks})
    (count,) = struct.unpack_from("<H", data, pos)
    pos += 2
    subscribe = []
    for _ in range(count):
        name = text(data[pos:pos + 64])
        packed, m = struct.unpack_from("<BH", data, pos + 64)
        blocks = list(struct.unpack_from("<%dH" % m, data, pos + 67))
        pos += 67 + 2 * m
        subscribe.append({"name": name, "qos": packed & 3, "parseFormat": packed >> 2, "blocks": blocks})
    assert pos == len(data), (pos, len(data))
    return {"publish": publish, "subscribe": subscribe}


def nat(data):
    assert len(data) % 12 == 0
    rules = []
    for pos in range(0, len(data), 12):
        ext, lan, ip, flags = struct.unpack_from("<HHII", data, pos)
        address = ".".join(str((ip >> shift) & 0xFF) for shift in (24, 16, 8, 0))
        rules.append({"external": ext, "lanPort": lan, "lanIp": address, "flags": flags})
    return rules


def texts(data, pos, count):
    lengths = struct.unpack_from("<%dH" % count, data, pos)
    pos += 2 * count
    values = []
    for length in lengths:
        values.append(data[pos:pos + length].decode("latin-1"))
        pos += length
    return values, pos


def rest(data):
    assert data[:4] == b"04TT"
    (count,) = struct.unpack_from("<H", data, 4)
    pos = 6
    servers = []
    for _ in range(count):
        assert data[pos:pos + 4] == b"14TT"
        (q,) = struct.unpack_from("<H", data, pos + 4)
        expected = text(data[pos + 6:pos + 134])
        for_requests = text(data[pos + 134:pos + 262])
        (root, auth, headers, body), pos = texts(data, pos + 262, 4)
        queries = []
        for _ in range(q):
            assert data[pos:pos + 4] == b"24TT"
            method, trigger, status = struct.unpack_from("<HHH", data, pos + 4)
            (route, header, qbody, filt), pos = texts(data, pos + 10, 4)
            queries.append({"method": method, "trigger": trigger, "status": status, "route": route,
                            "header": header, "body": qbody, "filter": filt})
        servers.append({"rootUrl": root, "auth": auth, "headers": headers, "body": body,
                        "expectedToken": expected, "tokenForRequests": for_requests, "queries": queries})
    assert pos == len(data), (pos, len(data))
    return servers


def timesync(data):
    assert data[:4] == b"\x44\x33\x22\x11"
    size, sync, retry, last_time, last_method, remote, n = struct.unpack_from("<7I", data, 4)
    sources = []
    for i in range(n):
        kind, ip, port, busy, status, trigger = struct.unpack_from("<6I", data, 32 + 24 * i)
        address = ".".join(str((ip >> shift) & 0xFF) for shift in (24, 16, 8, 0))
        sources.append({"type": kind, "ip": address, "port": port, "busy": busy, "status": status,
                        "trigger": trigger})
    assert len(data) == 32 + 24 * n
    return {"size": size, "sync": sync, "retry": retry, "lastTime": last_time, "lastMethod": last_method,
            "remote": remote, "sources": sources}


def main():
    image = open(sys.argv[1], "rb").read()
    decoded = {}
    for name, offset in SECTIONS.items():
        start, end = struct.unpack_from("<II", image, offset)
        if start == 0 and end == 0:
            decoded[name] = None
            continue
        decoded[name] = globals()[name](image[start:end])
    json.dump(decoded, sys.stdout)


if __name__ == "__main__":
    main()
