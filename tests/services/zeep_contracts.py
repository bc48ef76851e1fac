#!/usr/bin/python3
"""The contracts as a SOAP stack we did not write sees them.

For every registered contract: vorna-host writes the WSDL, zeep loads it and
its operations, parameters, result elements, SOAPActions and record types are
compared with the registrations (`vorna-host soap list`). Then, for sample
values generated from the registered types (every member kind, nil, lists,
enumerations, dates, decimals), zeep builds each request and
`vorna-host soap request` builds it from the same values: the two bodies must
agree after C14N 1.0 with normalised prefixes. Last, zeep parses the response
`vorna-host soap reply` writes for each operation and must read back the
values it was written from.

Usage: zeep_contracts.py VORNA-HOST WORKDIR
Prints one summary line "operations=N requests=N responses=N mismatches=N"
and every mismatch before it; exits 1 when there is any.
"""

import base64
import concurrent.futures
import datetime
import decimal
import json
import os
import subprocess
import sys
import types

from lxml import etree
import zeep
from zeep import xsd

XSD = "http://www.w3.org/2001/XMLSchema"
XSI = "http://www.w3.org/2001/XMLSchema-instance"
SOAP_ENV = "http://schemas.xmlsoap.org/soap/envelope/"
ARRAYS = "http://schemas.microsoft.com/2003/10/Serialization/Arrays"
SIMPLE = {"string", "int", "long", "double", "boolean", "dateTime", "decimal", "anyType", "StreamBody"}
OBJECT_KINDS = {"dateTime", "decimal", "anyType", "StreamBody"}

# Sample values in their JSON form (what `soap request` reads); the text is
# the lexical form both writers must produce.
STRINGS = ["Coleta & entrega <urgente> \"rápida\" 'já'\nlinha 2\tfim", "", "ÿ çãõ 123"]
DATES = ["2024-05-01T08:30:00", "2024-02-29T23:59:59.125-03:00"]
DECIMALS = ["1234.5678", "-0.01", "0"]
ANY = [7, "texto", True, {"long": "9007199254740993"}, {"double": 2.5}]

mismatches = []


def mismatch(text):
    mismatches.append(text)


class Registry:
    """The registrations, read from `vorna-host soap list`."""

    def __init__(self, text):
        self.interfaces = {}
        self.records = {}
        self.lists = {}
        self.enums = {}
        record = enum = None
        for line in text.splitlines():
            kind, _, rest = line.partition(" ")
            words = rest.split(" ")
            if kind == "interface":
                attrs = dict(w.split("=", 1) for w in words[1:])
                self.interfaces[words[0]] = dict(attrs, ops=[])
            elif kind == "operation":
                iface, name = words[0].split(".", 1)
                attrs = dict(w.split("=", 1) for w in words[1:] if "=" in w)
                self.interfaces[iface]["ops"].append(dict(
                    name=name, result=attrs["result"], element=attrs.get("element", name + "Result"),
                    optional="optional" in words, nillable="nillable" in words, params=[]))
            elif kind == "param":
                attrs = dict(w.split("=", 1) for w in words[1:] if "=" in w)
                self.interfaces[words[0].split(".")[0]]["ops"][-1]["params"].append(dict(
                    name=words[0].split(".", 2)[2], type=attrs["type"], nillable="nillable" in words))
            elif kind == "list":
                self.lists[words[0]] = words[1].split("=", 1)[1]
            elif kind == "record":
                record = self.records[words[0]] = []
            elif kind == "member":
                attrs = dict(w.split("=", 1) for w in words[1:] if "=" in w)
                record.append(dict(name=words[0].split(".", 1)[1], type=attrs["type"], occurs=attrs["occurs"]))
            elif kind == "enum":
                enum = self.enums[words[0]] = []
            elif kind == "value":
                enum.append(words[2])

    @staticmethod
    def split(key):
        ns, _, name = key[1:].partition("}")
        return ns, name

    def list_type(self, item):
        """The list type of `list:item` by the data-contract convention."""
        if item in SIMPLE:
            return "{%s}ArrayOf%s" % (ARRAYS, item)
        ns, name = self.split(item)
        return "{%s}ArrayOf%s" % (ns, name)

    def qname(self, t):
        if t.startswith("list:"):
            return self.list_type(t[5:])
        if t == "StreamBody":
            return "{http://schemas.microsoft.com/Message}StreamBody"
        if t in SIMPLE:
            return "{%s}%s" % (XSD, t)
        return t


def host(vorna, *args):
    r = subprocess.run([vorna, "soap", *args], capture_output=True, timeout=120)
    if r.returncode != 0:
        raise RuntimeError("vorna-host soap %s failed: %s" % (" ".join(args), r.stderr.decode()))
    return r.stdout


# --- the operation list -------------------------------------------------

def type_name(element):
    """The qualified name of an element's type; zeep gives xs:anyType none."""
    if isinstance(element.type, xsd.AnyType) and element.type.qname is None:
        return "{%s}anyType" % XSD
    return str(element.type.qname)


def binding_of(client):
    service = next(iter(client.wsdl.services.values()))
    return next(iter(service.ports.values())).binding


def compare_operations(reg, name, iface, binding):
    zops = binding._operations
    if sorted(zops) != sorted(o["name"] for o in iface["ops"]):
        mismatch("%s: zeep lists operations %s" % (name, sorted(set(zops) ^ {o["name"] for o in iface["ops"]})))
    for op in iface["ops"]:
        zop = zops.get(op["name"])
        if zop is None:
            continue
        where = "%s.%s" % (name, op["name"])
        style = "document" if iface["options"] == "ioDocument" else "rpc"
        if zop.style != style or type(zop.input).__name__ != style.capitalize() + "Message":
            mismatch("%s: zeep reads style %s (%s), registered %s" % (where, zop.style, type(zop.input).__name__, style))
        action = iface["soapaction"].replace("%operationName%", op["name"])
        if zop.soapaction != action:
            mismatch("%s: SOAPAction %s, registered %s" % (where, zop.soapaction, action))
        zparams = [(n, type_name(e), e.min_occurs, bool(e.nillable)) for n, e in zop.input.body.type.elements]
        want = [(p["name"], reg.qname(p["type"]), 1, p["nillable"]) for p in op["params"]]
        if zparams != want:
            mismatch("%s: parameters %s, registered %s" % (where, zparams, want))
        zresult = [(n, type_name(e)) for n, e in zop.output.body.type.elements]
        if iface["options"] == "ioDocument":
            e = zop.output.body.type.elements[0][1]
            got = (zresult, e.min_occurs, bool(e.nillable))
            want = ([(op["element"], reg.qname(op["result"]))], 0 if op["optional"] else 1, op["nillable"])
            if got != want:
                mismatch("%s: result %s, registered %s" % (where, got, want))
        elif [q for _, q in zresult] != [reg.qname(op["result"])]:
            mismatch("%s: result %s, registered %s" % (where, zresult, op["result"]))


def compare_records(reg, name, client, seen):
    """Member order, occurrence and types of every record zeep knows."""
    for key, members in reg.records.items():
        try:
            ztype = client.get_type(key)
        except (LookupError, zeep.exceptions.LookupError, zeep.exceptions.NamespaceError):
            continue  # not used by this contract's operations
        if key in seen:
            continue
        seen.add(key)
        got = [(n, type_name(e), e.min_occurs, bool(e.nillable)) for n, e in ztype.elements]
        want = [(m["name"], reg.qname(m["type"]), 0 if m["occurs"].startswith("opt") else 1,
                 m["occurs"].endswith("nil")) for m in members]
        if got != want:
            mismatch("%s: record %s is %s, registered %s" % (name, key, got, want))


# --- sample values ---------------------------------------------------------

class Samples:
    """Values of a registered type, as JSON for vorna-host and as zeep
    values, built side by side. `variant` 0 fills everything, 1 makes every
    member that may be nil nil."""

    def __init__(self, reg, nil_items):
        self.reg = reg
        # zeep cannot send a nil item of a list of records (it writes the
        # item with a nil first member instead), so requests leave them out.
        self.nil_items = nil_items
        self.counter = 0

    def next(self, seq):
        self.counter += 1
        return seq[self.counter % len(seq)]

    def any_value(self, v):
        if isinstance(v, bool):
            return xsd.AnyObject(xsd.Boolean(), v)
        if isinstance(v, int):
            return xsd.AnyObject(xsd.Int(), v)
        if isinstance(v, str):
            return xsd.AnyObject(xsd.String(), v)
        (kind, x), = v.items()
        if kind == "long":
            return xsd.AnyObject(xsd.Long(), int(x))
        return xsd.AnyObject(xsd.Double(), x)

    def value(self, t, depth, variant):
        """(json, zeep) of a value of type t."""
        if t == "string":
            s = self.next(STRINGS)
            return s, s
        if t == "int":
            n = self.next([0, -42, 2147483647])
            return n, n
        if t == "long":
            n = self.next([9007199254740993, -5])
            return (str(n) if abs(n) > 2 ** 53 else n), n
        if t == "double":
            d = self.next([2.5, -0.125])
            return d, d
        if t == "boolean":
            b = self.next([True, False])
            return b, b
        if t == "dateTime":
            d = self.next(DATES)
            return d, d
        if t == "decimal":
            d = self.next(DECIMALS)
            return d, decimal.Decimal(d)
        if t == "anyType":
            a = self.next(ANY)
            return a, self.any_value(a)
        if t == "StreamBody":
            raw = bytes([0, 1, 2, 0xFF]) + "ação".encode()
            return base64.b64encode(raw).decode(), raw
        if t.startswith("list:"):
            return self.items(t[5:], depth, variant)
        if t in self.reg.enums:
            members = self.reg.enums[t]
            m = members[(self.counter + 1) % len(members)]
            self.counter += 1
            return m, m
        return self.record(t, depth, variant)

    def items(self, item, depth, variant):
        list_key = self.reg.list_type(item)
        item_name = self.reg.lists[list_key]
        js, zs = [], []
        for _ in range(2):
            j, z = self.value(item, depth + 1, variant)
            js.append(j)
            zs.append(z)
        if self.nil_items and (item in self.reg.records or item == "anyType"):
            js.append(None)  # a nil item
            zs.append(xsd.Nil)
        return js, {item_name: zs}

    def record(self, key, depth, variant):
        js, zs = {}, {}
        for m in self.reg.records[key]:
            t, occurs = m["type"], m["occurs"]
            required = occurs.startswith("req")
            nillable = occurs.endswith("nil")
            is_object = t in OBJECT_KINDS or t.startswith("list:") or t in self.reg.records
            if nillable and is_object and (variant == 1 or depth >= 2):
                js[m["name"]] = None
                zs[m["name"]] = xsd.Nil
                continue
            if not required and (depth >= 2 or (variant == 1 and nillable)):
                continue  # left unspecified: absent
            js[m["name"]], zs[m["name"]] = self.value(t, depth + 1, variant)
        return js, zs

    def params(self, op, variant):
        js, zs = {}, {}
        for p in op["params"]:
            if p["nillable"] and variant == 1:
                zs[p["name"]] = xsd.Nil
                continue
            js[p["name"]], zs[p["name"]] = self.value(p["type"], 0, variant)
        return js, zs


# --- requests --------------------------------------------------------------

def body_child(root):
    body = root.find("{%s}Body" % SOAP_ENV)
    return next(iter(body))


def canonical(element):
    """C14N 1.0 of an element after prefixes are normalised: the tree is
    rebuilt so that every namespace gets a generated prefix where it is
    first used, and xsi:type values are written with their namespace URI
    in place of a prefix."""
    def rebuild(src, parent):
        el = etree.Element(src.tag) if parent is None else etree.SubElement(parent, src.tag)
        for k, v in src.attrib.items():
            if k == "{%s}type" % XSI and ":" in v:
                prefix, _, local = v.partition(":")
                v = "{%s}%s" % (src.nsmap.get(prefix), local)
            el.set(k, v)
        el.text = src.text
        el.tail = src.tail if parent is not None else None
        for child in src:
            rebuild(child, el)
        return el
    return etree.tostring(rebuild(element, None), method="c14n")


def strip_rpc_encoding(element):
    """Our rpc/encoded request without the SOAP-encoding markup zeep leaves
    out: the encodingStyle attribute and the parts' xsi:type. Returns
    whether ours carried both, as the endorsement contract requires."""
    style = element.attrib.pop("{%s}encodingStyle" % SOAP_ENV, None)
    typed = True
    for part in element:
        t = part.attrib.pop("{%s}type" % XSI, None)
        typed = typed and t is not None and t.endswith(":string")
    return style == "http://schemas.xmlsoap.org/soap/encoding/" and typed


def compare_request(vorna, work, name, iface, client, op, variant, js, zs):
    where = "%s.%s (sample %d)" % (name, op["name"], variant)
    path = os.path.join(work, "%s.%s.%d.json" % (name, op["name"], variant))
    with open(path, "w", encoding="utf-8") as f:
        json.dump(js, f, ensure_ascii=False)
    out = host(vorna, "request", name, op["name"], path)
    header, _, envelope = out.partition(b"\n")
    ours = body_child(etree.fromstring(envelope))
    theirs = body_child(client.create_message(client.service, op["name"], **zs))
    action = iface["soapaction"].replace("%operationName%", op["name"])
    if header.decode() != 'SOAPAction: "%s"' % action:
        mismatch("%s: header %s" % (where, header.decode()))
    if iface["options"] != "ioDocument" and not strip_rpc_encoding(ours):
        mismatch("%s: the rpc/encoded request lacks its encodingStyle or xsi:type" % where)
    a, b = canonical(ours), canonical(theirs)
    if a != b:
        mismatch("%s: request bodies differ\n  ours:  %s\n  zeep:  %s" % (where, a[:2000], b[:2000]))


# --- responses -------------------------------------------------------------

def empty(got):
    """Whether zeep read an element without content: zeep reads a nil
    record or list (one with the xsi:nil attribute) as a record whose
    members are all None, since it ignores xsi:nil on complex types."""
    return isinstance(got, dict) and all(v in (None, []) for v in got.values())


def same(reg, t, want, got, where):
    """Whether zeep's reading `got` (serialised) is the value `want` (JSON)."""
    is_complex = t.startswith("list:") or t in reg.records
    if want is None:
        ok = empty(got) if is_complex else got is None
        if not ok:
            mismatch("%s: wrote nil, zeep read %r" % (where, got))
        return
    if is_complex and got is None:
        # zeep reads an element with no children and no attributes as None.
        if want not in ({}, []):
            mismatch("%s: wrote %r, zeep read nothing" % (where, want))
        return
    if t.startswith("list:"):
        item = t[5:]
        if not isinstance(got, dict) or len(got) != 1:
            mismatch("%s: expected a list, zeep read %r" % (where, got))
            return
        (_, items), = got.items()
        if len(items) != len(want):
            mismatch("%s: %d items, zeep read %d" % (where, len(want), len(items)))
            return
        for k, (w, g) in enumerate(zip(want, items)):
            same(reg, item, w, g, "%s[%d]" % (where, k))
        return
    if t in reg.records:
        if not isinstance(got, dict):
            mismatch("%s: expected a record, zeep read %r" % (where, got))
            return
        for m in reg.records[t]:
            if m["name"] in want:
                same(reg, m["type"], want[m["name"]], got.get(m["name"]), where + "." + m["name"])
            elif got.get(m["name"]) is not None:
                mismatch("%s.%s: not written, zeep read %r" % (where, m["name"], got.get(m["name"])))
        return
    if t == "dateTime":
        ok = isinstance(got, datetime.datetime) and got.isoformat().replace(".125000", ".125") == want
    elif t == "decimal":
        ok = got == decimal.Decimal(want)
    elif t == "long":
        ok = got == int(want)
    elif t == "StreamBody":
        ok = got == base64.b64decode(want)
    elif t == "anyType":
        ok = got == (want if not isinstance(want, dict) else (int(want["long"]) if "long" in want else want["double"]))
    elif t == "string" and want == "":
        ok = got is None  # zeep reads empty text as None
    else:
        ok = got == want
    if not ok:
        mismatch("%s: wrote %r, zeep read %r" % (where, want, got))


def compare_response(vorna, work, name, iface, client, op, samples):
    where = "%s.%s response" % (name, op["name"])
    js, _ = samples.value(op["result"], 0, 0)
    path = os.path.join(work, "%s.%s.result.json" % (name, op["name"]))
    with open(path, "w", encoding="utf-8") as f:
        json.dump({"result": js}, f, ensure_ascii=False)
    envelope = host(vorna, "reply", name, op["name"], path).rstrip(b"\n")
    binding = binding_of(client)
    answer = types.SimpleNamespace(status_code=200, content=envelope, encoding=iface["encoding"],
                                   headers={"Content-Type": "text/xml; charset=" + iface["encoding"]})
    result = binding.process_reply(client, binding._operations[op["name"]], answer)
    same(samples.reg, op["result"], js, zeep.helpers.serialize_object(result, dict), where)


def main():
    vorna, work = sys.argv[1], sys.argv[2]
    reg = Registry(host(vorna, "list").decode())
    operations = requests = responses = 0
    seen_records = set()
    for name, iface in reg.interfaces.items():
        wsdl = os.path.join(work, name + ".wsdl")
        host(vorna, "wsdl", name, "--out", wsdl)
        client = zeep.Client(wsdl)
        binding = binding_of(client)
        compare_operations(reg, name, iface, binding)
        compare_records(reg, name, client, seen_records)
        operations += len(binding._operations)
        samples = Samples(reg, nil_items=False)
        jobs = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            for op in iface["ops"]:
                for variant in (0, 1):
                    js, zs = samples.params(op, variant)
                    jobs.append(pool.submit(compare_request, vorna, work, name, iface, client, op, variant, js, zs))
                jobs.append(pool.submit(compare_response, vorna, work, name, iface, client, op, Samples(reg, nil_items=True)))
            for job in jobs:
                job.result()
        requests += 2 * len(iface["ops"])
        responses += len(iface["ops"])
    for m in mismatches:
        print("MISMATCH " + m)
    print("operations=%d requests=%d responses=%d records=%d mismatches=%d"
          % (operations, requests, responses, len(seen_records), len(mismatches)))
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
