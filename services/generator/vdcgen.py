#!/usr/bin/env python3
"""Turns the contract tables (services/contracts/*.vdc) into C++.

The format is described in services/README.md. Usage:

    vdcgen.py --out DIR FILE.vdc...          write the generated sources
    vdcgen.py --list FILE.vdc...             print the names of the files it writes

Files are only rewritten when their content changes, so a change in one table
recompiles only what depends on it.
"""

import argparse
import os
import re
import sys

SERVICE_NS = "http://tempuri.org/"
CONTRACT_BASE = "http://schemas.datacontract.org/2004/07/"
ARRAYS_NS = "http://schemas.microsoft.com/2003/10/Serialization/Arrays"
MESSAGE_NS = "http://schemas.microsoft.com/Message"
WHOLE_PATHS = {"Dominio.ObjetosDeValor", "Dominio.Enumeradores", "SGT.WebService"}

SIMPLE = {
    "string": "String", "int": "Int", "long": "Long", "double": "Double", "boolean": "Boolean",
    "dateTime": "DateTime", "decimal": "Decimal", "anyType": "AnyType", "StreamBody": "StreamBody",
}
OCCURS = {"opt": "Opt", "opt,nil": "OptNil", "req": "Req", "req,nil": "ReqNil"}
CPP_KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern false
float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or
or_eq private protected public register reinterpret_cast requires return short signed sizeof static
static_assert static_cast struct switch template this thread_local throw true try typedef typeid typename
union unsigned using virtual void volatile wchar_t while xor xor_eq""".split())
# Names the generated classes inherit from the runtime base.
RESERVED_MEMBERS = {"classInfo", "memberInfo", "memberCount", "memberIndex", "IsSpecified", "slot",
                    "markSpecified", "staticInfo", "create"}
IDENT = re.compile(r"^[^\W\d]\w*$", re.UNICODE)


class VdcError(Exception):
    pass


def namespace_uri(short):
    if ":" in short:
        return short
    if short == "service":
        return SERVICE_NS
    if short == "Arrays":
        return ARRAYS_NS
    if short == "Message":
        return MESSAGE_NS
    if short in WHOLE_PATHS:
        return CONTRACT_BASE + short
    return CONTRACT_BASE + "Dominio.ObjetosDeValor." + short


def cpp_ns(short):
    return short.replace(".", "_")


def file_stem(short):
    return re.sub(r"(?<=[a-z0-9])(?=[A-Z])", "_", short.replace(".", "_")).lower()


def c_str(s):
    out = []
    for ch in s.encode("utf-8"):
        if ch < 0x20 or ch >= 0x7F or ch in (0x22, 0x5C):
            out.append("\\%03o" % ch)
        else:
            out.append(chr(ch))
    return '"' + "".join(out) + '"'


def q_str(s):
    return "QStringLiteral(" + c_str(s) + ")" if s.isascii() else 'QString::fromUtf8(' + c_str(s) + ')'


def check_ident(name, where):
    if not IDENT.match(name) or name in CPP_KEYWORDS:
        raise VdcError("%s: %r is not usable as a C++ name" % (where, name))


class Enum:
    def __init__(self, name, ns, where):
        self.name, self.ns, self.where, self.members = name, ns, where, []


class Member:
    def __init__(self, name, typeref, occurs, item, where):
        self.name, self.typeref, self.occurs, self.item, self.where = name, typeref, occurs, item, where
        self.type = None  # resolved


class Record:
    def __init__(self, name, ns, order, where):
        self.name, self.ns, self.order, self.where, self.members = name, ns, order, where, []


class Param:
    def __init__(self, name, typeref, nillable, where):
        self.name, self.typeref, self.nillable, self.where = name, typeref, nillable, where
        self.type = None


class Operation:
    def __init__(self, name, resultref, where):
        self.name, self.resultref, self.where, self.params = name, resultref, where, []
        self.result = None


class Interface:
    def __init__(self, name, attrs, where):
        self.name, self.where = name, where
        for key in ("namespace", "encoding", "soapaction", "options", "methodinfo"):
            if key not in attrs:
                raise VdcError("%s: interface %s needs %s=" % (where, name, key))
        self.ns = namespace_uri(attrs["namespace"])
        self.encoding = attrs["encoding"]
        self.soapaction = attrs["soapaction"].replace("{namespace}", self.ns)
        self.options = [] if attrs["options"] == "none" else attrs["options"].split(",")
        for o in self.options:
            if o not in ("ioDocument", "ioSOAP12"):
                raise VdcError("%s: unknown invoke option %s" % (where, o))
        self.methodinfo = attrs["methodinfo"] == "yes"
        self.declares = []  # (typeref, where)
        self.operations = []


# A resolved type: ("simple", kind) | ("enum", Enum) | ("record", Record) | ("list", item-type)
class Model:
    def __init__(self):
        self.enums, self.records, self.interfaces = [], [], []
        self.by_key = {}  # (short ns, name) -> Enum | Record

    # -- parsing -------------------------------------------------------------
    def parse(self, path):
        ns = None
        current = None  # Enum, Record, Interface or Operation receiving lines
        iface = None
        with open(path, encoding="utf-8") as f:
            for lineno, raw in enumerate(f, 1):
                where = "%s:%d" % (os.path.basename(path), lineno)
                # A comment starts with '#' at the start of a line or after a blank,
                # so a '#' inside a value (a SOAPAction pattern) is kept.
                line = re.sub(r"(^|\s)#.*$", "", raw).strip()
                if not line:
                    continue
                tok = line.split()
                kw, args = tok[0], tok[1:]
                if kw == "namespace":
                    self._need(args, 1, where, "namespace NS")
                    ns, current, iface = args[0], None, None
                elif kw == "enum":
                    self._need(args, 1, where, "enum NAME")
                    current = self._add(Enum(args[0], self._ns(ns, where), where), self.enums)
                elif kw == "value":
                    self._need(args, 1, where, "value NAME")
                    if not isinstance(current, Enum):
                        raise VdcError("%s: value outside an enum" % where)
                    check_ident(args[0], where)
                    if args[0] in current.members:
                        raise VdcError("%s: %s repeats in %s" % (where, args[0], current.name))
                    current.members.append(args[0])
                elif kw == "record":
                    if len(args) not in (1, 2) or (len(args) == 2 and args[1] != "order=table"):
                        raise VdcError("%s: expected record NAME [order=table]" % where)
                    current = self._add(Record(args[0], self._ns(ns, where), "table" if len(args) == 2 else "ordinal", where),
                                        self.records)
                elif kw == "member":
                    if not isinstance(current, Record) or len(args) not in (3, 4):
                        raise VdcError("%s: expected member NAME TYPE OCCURS [item=NAME] inside a record" % where)
                    item = None
                    if len(args) == 4:
                        if not args[3].startswith("item="):
                            raise VdcError("%s: unexpected %s" % (where, args[3]))
                        item = args[3][5:]
                    self._member(current, args[0], args[1], args[2], item, where)
                elif kw in ("result", "page"):
                    self._wrapper(kw, args, self._ns(ns, where), where)
                    current = None
                elif kw == "interface":
                    if not args:
                        raise VdcError("%s: expected interface NAME key=value..." % where)
                    attrs = {}
                    for a in args[1:]:
                        if "=" not in a:
                            raise VdcError("%s: expected key=value, got %s" % (where, a))
                        k, v = a.split("=", 1)
                        attrs[k] = v
                    iface = Interface(args[0], attrs, where)
                    check_ident(iface.name, where)
                    if any(i.name == iface.name for i in self.interfaces):
                        raise VdcError("%s: interface %s defined twice" % (where, iface.name))
                    self.interfaces.append(iface)
                    current = iface
                elif kw == "declares":
                    self._need(args, 1, where, "declares TYPE")
                    if iface is None:
                        raise VdcError("%s: declares outside an interface" % where)
                    iface.declares.append((args[0], where))
                elif kw == "operation":
                    self._need(args, 2, where, "operation NAME RESULT-TYPE")
                    if iface is None:
                        raise VdcError("%s: operation outside an interface" % where)
                    check_ident(args[0], where)
                    if any(o.name == args[0] for o in iface.operations):
                        raise VdcError("%s: operation %s repeats" % (where, args[0]))
                    current = Operation(args[0], args[1], where)
                    iface.operations.append(current)
                elif kw == "param":
                    if not isinstance(current, Operation) or len(args) not in (2, 3) or (len(args) == 3 and args[2] != "nil"):
                        raise VdcError("%s: expected param NAME TYPE [nil] inside an operation" % where)
                    check_ident(args[0], where)
                    if any(p.name == args[0] for p in current.params):
                        raise VdcError("%s: parameter %s repeats" % (where, args[0]))
                    current.params.append(Param(args[0], args[1], len(args) == 3, where))
                else:
                    raise VdcError("%s: unknown line %r" % (where, kw))

    @staticmethod
    def _need(args, n, where, form):
        if len(args) != n:
            raise VdcError("%s: expected %s" % (where, form))

    @staticmethod
    def _ns(ns, where):
        if ns is None:
            raise VdcError("%s: no namespace line before this type" % where)
        return ns

    def _add(self, t, into):
        check_ident(t.name, t.where)
        key = (t.ns, t.name)
        if key in self.by_key:
            raise VdcError("%s: %s@%s already defined at %s" % (t.where, t.name, t.ns, self.by_key[key].where))
        self.by_key[key] = t
        into.append(t)
        return t

    def _member(self, rec, name, typeref, occurs, item, where):
        check_ident(name, where)
        if name in RESERVED_MEMBERS or name.endswith("_Specified"):
            raise VdcError("%s: member name %s clashes with the runtime" % (where, name))
        if occurs not in OCCURS:
            raise VdcError("%s: occurrence %r is not one of %s" % (where, occurs, ", ".join(OCCURS)))
        if any(m.name == name for m in rec.members):
            raise VdcError("%s: member %s repeats in %s" % (where, name, rec.name))
        if item is not None and not typeref.startswith("list:"):
            raise VdcError("%s: item= is only for list members" % where)
        rec.members.append(Member(name, typeref, occurs, item, where))

    def _wrapper(self, kind, args, ns, where):
        if kind == "result":
            if len(args) != 3:
                raise VdcError("%s: expected result NAME TYPE OCCURS" % where)
            rec = self._add(Record(args[0], ns, "ordinal", where), self.records)
            for m in (("CodigoMensagem", "int", "opt"), ("DataRetorno", "string", "opt,nil"),
                      ("Mensagem", "string", "opt,nil"), ("Objeto", args[1], args[2]),
                      ("Status", "boolean", "opt")):
                self._member(rec, m[0], m[1], m[2], None, where)
        else:
            if len(args) != 2:
                raise VdcError("%s: expected page NAME ITEM-TYPE" % where)
            rec = self._add(Record(args[0], ns, "ordinal", where), self.records)
            self._member(rec, "Itens", "list:" + args[1], "opt,nil", None, where)
            self._member(rec, "NumeroTotalDeRegistro", "int", "opt", None, where)

    # -- resolution ----------------------------------------------------------
    def resolve(self, ref, where):
        if ref.startswith("list:"):
            item = self.resolve(ref[5:], where)
            if item[0] == "list":
                raise VdcError("%s: lists of lists are not supported" % where)
            if item[0] == "simple" and item[1] not in ("string", "int", "anyType"):
                raise VdcError("%s: no list type for %s" % (where, item[1]))
            return ("list", item)
        if ref in SIMPLE:
            return ("simple", ref)
        if "@" in ref:
            name, ns = ref.split("@", 1)
            t = self.by_key.get((ns, name))
            if t is None:
                raise VdcError("%s: unknown type %s" % (where, ref))
        else:
            found = [t for (ns, n), t in self.by_key.items() if n == ref]
            if not found:
                raise VdcError("%s: unknown type %s" % (where, ref))
            if len(found) > 1:
                raise VdcError("%s: %s exists in %s; write NAME@NAMESPACE" %
                               (where, ref, ", ".join(sorted(t.ns for t in found))))
            t = found[0]
        return ("enum", t) if isinstance(t, Enum) else ("record", t)

    def check(self):
        for e in self.enums:
            if not e.members:
                raise VdcError("%s: enumeration %s has no members" % (e.where, e.name))
        for r in self.records:
            for m in r.members:
                m.type = self.resolve(m.typeref, m.where)
                if m.item is None and m.type[0] == "list":
                    m.item = item_name(m.type[1])
            names = [m.name for m in r.members]
            if r.order == "ordinal" and names != sorted(names, key=lambda n: n.encode("utf-8")):
                raise VdcError("%s: members of %s are not in ordinal order (add order=table if that is meant)"
                               % (r.where, r.name))
        for i in self.interfaces:
            for o in i.operations:
                o.result = self.resolve(o.resultref, o.where)
                for p in o.params:
                    p.type = self.resolve(p.typeref, p.where)
            i.declared = []
            for ref, where in i.declares:
                if ref.startswith("enums:"):
                    ns = ref[6:]
                    group = [e for e in self.enums if e.ns == ns]
                    if not group:
                        raise VdcError("%s: no enumerations in %s" % (where, ns))
                    i.declared += [("enum", e) for e in group]
                else:
                    t = self.resolve(ref, where)
                    if t[0] not in ("enum", "record"):
                        raise VdcError("%s: only records and enumerations are declared" % where)
                    i.declared.append(t)
            # Everything the contract's operations and records refer to must be
            # declared by the contract itself.
            declared = {id(t[1]) for t in i.declared}
            uses = [(o.result, o.where) for o in i.operations] + [(p.type, p.where) for o in i.operations for p in o.params]
            uses += [(m.type, m.where) for t in i.declared if t[0] == "record" for m in t[1].members]
            for t, where in uses:
                while t[0] == "list":
                    t = t[1]
                if t[0] in ("enum", "record") and id(t[1]) not in declared:
                    raise VdcError("%s: %s uses %s@%s, which %s does not declare" %
                                   (where, i.name, t[1].name, t[1].ns, i.name))


def item_name(t):
    return t[1] if t[0] == "simple" else t[1].name


def list_key(item):
    """(short namespace, XML name) of the list type of `item`."""
    if item[0] == "simple":
        return ("Arrays", "ArrayOf" + item[1])
    return (item[1].ns, "ArrayOf" + item[1].name)


# -- C++ emission -------------------------------------------------------------

RT = "::vorna::soap::"
SV = "::vorna::services::"


def qualified(t):
    return SV + cpp_ns(t.ns) + "::" + t.name


def meta_ref(t):
    return SV + cpp_ns(t.ns) + "::meta::" + t.name


def list_meta_ref(item):
    if item[0] == "simple":
        return RT + "kArrayOf" + item[1]
    return SV + cpp_ns(item[1].ns) + "::meta::ArrayOf" + item[1].name


def typeref_expr(t):
    if t[0] == "simple":
        return RT + "TypeRef{" + RT + "Kind::" + SIMPLE[t[1]] + "}"
    if t[0] == "enum":
        return RT + "TypeRef{" + RT + "Kind::Enum, &" + meta_ref(t[1]) + "}"
    if t[0] == "record":
        return RT + "TypeRef{" + RT + "Kind::Record, nullptr, &" + meta_ref(t[1]) + "}"
    return RT + "TypeRef{" + RT + "Kind::List, nullptr, nullptr, &" + list_meta_ref(t[1]) + "}"


def array_cpp(item):
    if item[0] == "simple":
        return RT + "TArray<" + {"string": "QString", "int": "qint32", "anyType": "QVariant"}[item[1]] + ">"
    return RT + "TArray<" + qualified(item[1]) + ">"


def accessors(m, i):
    """Declarations (header) and out-of-line definitions (source) of one member."""
    t, n = m.type, m.name
    decl, defs = [], []
    if t[0] == "simple" and t[1] in ("string", "int", "long", "double", "boolean", "anyType", "StreamBody"):
        cpp, get, setter, arg = {
            "string": ("QString", "getString", "setString", "const QString&"),
            "int": ("qint32", "getInt", "setInt", "qint32"),
            "long": ("qint64", "getLong", "setLong", "qint64"),
            "double": ("double", "getDouble", "setDouble", "double"),
            "boolean": ("bool", "getBool", "setBool", "bool"),
            "anyType": ("QVariant", "getVariant", "setVariant", "const QVariant&"),
            "StreamBody": ("QByteArray", "getBytes", "setBytes", "const QByteArray&"),
        }[t[1]]
        decl.append("    %s %s() const { return %s(%d); }" % (cpp, n, get, i))
        decl.append("    void set%s(%s v) { %s(%d, v); }" % (n, arg, setter, i))
    elif t[0] == "enum":
        cpp = qualified(t[1])
        decl.append("    %s %s() const { return static_cast<%s>(getEnum(%d)); }" % (cpp, n, cpp, i))
        decl.append("    void set%s(%s v) { setEnum(%d, static_cast<int>(v)); }" % (n, cpp, i))
    else:
        if t[0] == "simple":
            cpp = RT + ("TXSDateTime" if t[1] == "dateTime" else "TXSDecimal")
        elif t[0] == "record":
            cpp = qualified(t[1])
        else:
            cpp = array_cpp(t[1])
        decl.append("    %s* %s() const;" % (cpp, n))
        decl.append("    void set%s(std::unique_ptr<%s> v);" % (n, cpp))
        defs.append("%s* CLASS::%s() const\n{\n    return static_cast<%s*>(getObject(%d));\n}\n" % (cpp, n, cpp, i))
        defs.append("void CLASS::set%s(std::unique_ptr<%s> v)\n{\n    setObject(%d, std::unique_ptr<%sOwned>(v.release()));\n}\n"
                    % (n, cpp, i, RT))
    if m.occurs.startswith("opt"):
        decl.append("    bool %s_Specified() const { return IsSpecified(%d); }" % (n, i))
    return decl, defs


HEADER_TOP = "// Generated by services/generator/vdcgen.py from services/contracts. Do not edit.\n#pragma once\n\n"
SOURCE_TOP = "// Generated by services/generator/vdcgen.py from services/contracts. Do not edit.\n"


class Emitter:
    def __init__(self, model):
        self.m = model
        self.files = {}
        self.namespaces = sorted({t.ns for t in model.enums + model.records}, key=file_stem)
        # Every list type, keyed by (namespace, name), placed with its item type.
        self.lists = {}
        refs = [m.type for r in model.records for m in r.members]
        refs += [p.type for i in model.interfaces for o in i.operations for p in o.params]
        refs += [o.result for i in model.interfaces for o in i.operations]
        for t in refs:
            if t[0] == "list" and t[1][0] != "simple":
                self.lists.setdefault(list_key(t[1]), t[1])

    def header_name(self, ns):
        return "services/gen/" + file_stem(ns) + ".h"

    def emit(self):
        self.forward()
        for ns in self.namespaces:
            self.namespace_files(ns)
        for i in self.m.interfaces:
            self.contract(i)
        self.contracts_header()
        return self.files

    def forward(self):
        out = [HEADER_TOP, "// Declarations of every generated type, so that headers need not include\n"
               "// each other.\n\n#include \"platform/soap/soap_meta.h\"\n\n"]
        for ns in self.namespaces:
            out.append("namespace vorna::services::%s {\n" % cpp_ns(ns))
            for e in self.m.enums:
                if e.ns == ns:
                    out.append("enum class %s : int;\n" % e.name)
            for r in self.m.records:
                if r.ns == ns:
                    out.append("class %s;\n" % r.name)
            out.append("namespace meta {\n")
            for e in self.m.enums:
                if e.ns == ns:
                    out.append("extern const ::vorna::soap::EnumInfo %s;\n" % e.name)
            for r in self.m.records:
                if r.ns == ns:
                    out.append("extern const ::vorna::soap::ClassInfo %s;\n" % r.name)
                    out.append("extern const ::vorna::soap::ClassInfo %s_Element;\n" % r.name)
            for (lns, lname), item in sorted(self.lists.items()):
                if lns == ns:
                    out.append("extern const ::vorna::soap::ListInfo %s;\n" % lname)
            out.append("} // namespace meta\n} // namespace vorna::services::%s\n\n" % cpp_ns(ns))
        self.files["services/gen/forward.h"] = "".join(out)

    def namespace_files(self, ns):
        enums = [e for e in self.m.enums if e.ns == ns]
        records = [r for r in self.m.records if r.ns == ns]
        uri = namespace_uri(ns)
        h = [HEADER_TOP, '#include "services/gen/forward.h"\n']
        if records:
            h.append('#include "platform/soap/soap_array.h"\n\n#include <memory>\n')
        h.append("\nnamespace vorna::services::%s {\n\n" % cpp_ns(ns))
        c = [SOURCE_TOP, '#include "%s"\n\n' % self.header_name(ns)]
        if not records and any(lns == ns for (lns, _) in self.lists):
            # List types of enumerations need the array template.
            c.append('#include "platform/soap/soap_array.h"\n')
        # The source defines the accessors of record members, which need the
        # complete types they hand out.
        deps = set()
        for r in records:
            for m in r.members:
                t = m.type[1] if m.type[0] == "list" else m.type
                if t[0] in ("record", "enum") and t[1].ns != ns:
                    deps.add(t[1].ns)
        for d in sorted(deps):
            c.append('#include "%s"\n' % self.header_name(d))
        c.append("\nnamespace vorna::services::%s {\n\nnamespace {\nconst char kNs[] = %s;\n} // namespace\n\n"
                 % (cpp_ns(ns), c_str(uri)))
        for e in enums:
            h.append("enum class %s : int {\n" % e.name)
            for k, v in enumerate(e.members):
                h.append("    %s%s\n" % (v, "," if k + 1 < len(e.members) else ""))
            h.append("};\n\n")
            c.append("namespace {\nconst char* const k%sMembers[] = {\n" % e.name)
            c.append("".join("    %s,\n" % c_str(v) for v in e.members))
            c.append("};\n} // namespace\n")
            c.append("const ::vorna::soap::EnumInfo meta::%s{kNs, %s, k%sMembers, %d};\n\n"
                     % (e.name, c_str(e.name), e.name, len(e.members)))
        for (lns, lname), item in sorted(self.lists.items()):
            if lns != ns:
                continue
            c.append("const ::vorna::soap::ListInfo meta::%s{kNs, %s, %s, %s, &%s::create};\n\n"
                     % (lname, c_str(lname), typeref_expr(item), c_str(item_name(item)), array_cpp(item)))
        for r in records:
            self.record(r, h, c)
        h.append("} // namespace vorna::services::%s\n" % cpp_ns(ns))
        c.append("} // namespace vorna::services::%s\n" % cpp_ns(ns))
        stem = "services/gen/" + file_stem(ns)
        self.files[stem + ".h"] = "".join(h)
        self.files[stem + ".cpp"] = "".join(c)

    def record(self, r, h, c):
        cls = qualified(r)
        h.append("// {%s}%s\n" % (namespace_uri(r.ns), r.name))
        h.append("class %s : public ::vorna::soap::TRemotable {\npublic:\n" % r.name)
        h.append("    %s();\n    ~%s() override;\n    static const ::vorna::soap::ClassInfo& staticInfo();\n\n" % (r.name, r.name))
        defs = []
        for i, m in enumerate(r.members):
            d, o = accessors(m, i)
            h.append("    // %s: %s, %s\n" % (m.name, m.typeref.replace("list:", "list of "), m.occurs))
            h.append("\n".join(d) + "\n")
            defs += o
        h.append("\nprotected:\n    explicit %s(const ::vorna::soap::ClassInfo& info);\n};\n\n" % r.name)
        h.append("// The global element of the same name.\nclass %s_Element : public %s {\npublic:\n"
                 "    %s_Element();\n    ~%s_Element() override;\n};\n\n" % (r.name, r.name, r.name, r.name))
        members = "k%sMembers" % r.name
        if r.members:
            c.append("namespace {\nconst ::vorna::soap::MemberInfo %s[] = {\n" % members)
            for m in r.members:
                c.append("    {%s, %s, ::vorna::soap::Occurs::%s},\n" % (c_str(m.name), typeref_expr(m.type), OCCURS[m.occurs]))
            c.append("};\n} // namespace\n\n")
        count = len(r.members)
        member_ptr = members if count else "nullptr"
        c.append("const ::vorna::soap::ClassInfo meta::%s{kNs, %s, %s, %s, %d, [] { return static_cast<::vorna::soap::TRemotable*>(new %s); }};\n"
                 % (r.name, c_str(r.name), c_str(cls.lstrip(":")), member_ptr, count, cls))
        c.append("const ::vorna::soap::ClassInfo meta::%s_Element{kNs, %s, %s, %s, %d, [] { return static_cast<::vorna::soap::TRemotable*>(new %s_Element); }};\n\n"
                 % (r.name, c_str(r.name), c_str(cls.lstrip(":") + "_Element"), member_ptr, count, cls))
        c.append("%s::%s() : TRemotable(meta::%s) {}\n" % (r.name, r.name, r.name))
        c.append("%s::%s(const ::vorna::soap::ClassInfo& info) : TRemotable(info) {}\n" % (r.name, r.name))
        c.append("%s::~%s() = default;\n" % (r.name, r.name))
        c.append("const ::vorna::soap::ClassInfo& %s::staticInfo() { return meta::%s; }\n" % (r.name, r.name))
        c.append("%s_Element::%s_Element() : %s(meta::%s_Element) {}\n" % (r.name, r.name, r.name, r.name))
        c.append("%s_Element::~%s_Element() = default;\n\n" % (r.name, r.name))
        for d in defs:
            c.append(d.replace("CLASS::", r.name + "::") + "\n")

    def contract(self, i):
        # The contract is emitted as constant tables walked by one short loop,
        # so that a contract of a hundred operations and hundreds of types
        # stays cheap to compile.
        name = "services/gen/contract_" + file_stem(i.name)
        c = [SOURCE_TOP, '#include "services/gen/contracts.h"\n\n#include "services/gen/forward.h"\n\n'
             '#include "platform/soap/invoke_registry.h"\n#include "platform/soap/type_registry.h"\n\n'
             '#include <QString>\n#include <iterator>\n']
        c.append("\nnamespace vorna::services::contracts {\n\nnamespace {\n\n")
        for k, o in enumerate(i.operations):
            if o.params:
                c.append("const ::vorna::soap::ParamDecl kParams%d[] = {\n" % k)
                for p in o.params:
                    c.append("    {%s, %s},\n" % (c_str(p.name), typeref_expr(p.type)))
                c.append("};\n")
        if i.operations:
            c.append("const ::vorna::soap::OperationDecl kOperations[] = {\n")
            for k, o in enumerate(i.operations):
                c.append("    {%s, %s, %d, %s},\n" % (c_str(o.name), "kParams%d" % k if o.params else "nullptr",
                                                       len(o.params), typeref_expr(o.result)))
            c.append("};\n")
        c.append("const ::vorna::soap::InterfaceDecl kInterface{%s, %s, %d};\n\n"
                 % (c_str(i.name), "kOperations" if i.operations else "nullptr", len(i.operations)))
        # Extended information: per operation, its parameters in order, then
        # the result element (operation name + Result, optional and nillable).
        rows = []
        if i.methodinfo:
            for o in i.operations:
                for p in o.params:
                    ns, item = param_ns_item(p.type)
                    rows.append("    {%s, %s, %s, %s},\n" % (c_str(p.name), c_str(ns), c_str(item),
                                                             "true" if p.nillable else "false"))
                ns, item = param_ns_item(o.result)
                rows.append("    {%s, %s, %s, true},\n" % (c_str(o.name + "Result"), c_str(ns), c_str(item)))
        if rows:
            c.append("struct ParamRow {\n    const char* name;\n    const char* ns;\n    const char* item;\n"
                     "    bool nillable;\n};\n\nconst ParamRow kParamInfo[] = {\n")
            c.extend(rows)
            c.append("};\n\n")
        enums = [t[1] for t in i.declared if t[0] == "enum"]
        records = [t[1] for t in i.declared if t[0] == "record"]
        lists = self.contract_lists(i)
        if enums:
            c.append("const ::vorna::soap::EnumInfo* const kEnums[] = {\n")
            c.extend("    &%s,\n" % meta_ref(e) for e in enums)
            c.append("};\n")
        if lists:
            c.append("const ::vorna::soap::ListInfo* const kLists[] = {\n")
            c.extend("    &%s,\n" % list_meta_ref(item) for item in lists)
            c.append("};\n")
        if records:
            c.append("const ::vorna::soap::ClassInfo* const kRecords[] = {\n")
            c.extend("    &%s,\n" % meta_ref(r) for r in records)
            c.append("};\nconst ::vorna::soap::ClassInfo* const kElements[] = {\n")
            c.extend("    &%s_Element,\n" % meta_ref(r) for r in records)
            c.append("};\n")
            # Item names of list members, record by record.
            props = [(k, m) for k, r in enumerate(records) for m in r.members if m.type[0] == "list"]
            if props:
                c.append("struct PropRow {\n    int record;\n    const char* member;\n    const char* item;\n};\n\n"
                         "const PropRow kItemNames[] = {\n")
                c.extend("    {%d, %s, %s},\n" % (k, c_str(m.name), c_str(m.item)) for k, m in props)
                c.append("};\n")
        c.append("// How many registrations of the contract are not undone yet: only the\n"
                 "// first registers and only the last withdrawal unregisters.\n"
                 "int initCount = 0;\n")
        c.append("\n} // namespace\n\n")
        c.append("const ContractTypes kTypes%s{%s, %s, %d, %s, %d};\n\n"
                 % (i.name, c_str(i.name), "kEnums" if enums else "nullptr", len(enums),
                    "kRecords" if records else "nullptr", len(records)))
        c.append("void Register%s()\n{\n" % i.name)
        c.append("    // Runs once however often the library's initialisation runs.\n"
                 "    if (initCount++ != 0)\n        return;\n")
        c.append("    auto& invoke = ::vorna::soap::InvokeRegistry::instance();\n")
        c.append("    const QString iface = %s;\n" % q_str(i.name))
        c.append("    invoke.RegisterInterface(kInterface, %s, %s);\n" % (q_str(i.ns), q_str(i.encoding)))
        c.append("    invoke.RegisterDefaultSOAPAction(iface, %s);\n" % q_str(i.soapaction))
        if i.options:
            c.append("    invoke.RegisterInvokeOptions(iface, %s);\n"
                     % " | ".join("::vorna::soap::" + o for o in i.options))
        if rows:
            c.append("    const ParamRow* row = kParamInfo;\n"
                     "    for (const ::vorna::soap::OperationDecl& op : kOperations) {\n"
                     "        const QString opName = QString::fromUtf8(op.name);\n"
                     "        invoke.RegisterMethodInfo(iface, opName, opName + QStringLiteral(\"Result\"),\n"
                     "                                  ::vorna::soap::mfOptional | ::vorna::soap::mfNillable);\n"
                     "        for (int k = 0; k <= op.paramCount; ++k, ++row)\n"
                     "            invoke.RegisterParamInfo(iface, opName, QString::fromUtf8(row->name), QString::fromUtf8(row->ns),\n"
                     "                                     QString::fromUtf8(row->item), row->nillable);\n"
                     "    }\n")
        # Types: enumerations and lists first, then each record class with its
        # global element and the item names of its list members.
        if enums or lists or records:
            c.append("    auto& types = ::vorna::soap::TypeRegistry::instance();\n")
        if enums:
            c.append("    for (const ::vorna::soap::EnumInfo* e : kEnums)\n        types.RegisterXSInfo(*e);\n")
        if lists:
            c.append("    for (const ::vorna::soap::ListInfo* l : kLists)\n        types.RegisterXSInfo(*l);\n")
        if records:
            has_props = any(m.type[0] == "list" for r in records for m in r.members)
            if has_props:
                c.append("    const PropRow* prop = kItemNames;\n    const PropRow* const propEnd = std::end(kItemNames);\n")
            c.append("    for (int k = 0; k < int(std::size(kRecords)); ++k) {\n")
            c.append("        types.RegisterXSClass(*kRecords[k], kRecords[k]->ns, kRecords[k]->name);\n"
                     "        types.RegisterXSElement(*kElements[k], kElements[k]->ns, kElements[k]->name);\n")
            if has_props:
                c.append("        for (; prop != propEnd && prop->record == k; ++prop)\n"
                         "            types.RegisterExternalPropName(*kRecords[k], prop->member, prop->item);\n")
            c.append("    }\n")
        c.append("}\n\n")
        # The withdrawal: every table the registration handed to the runtime,
        # so that nothing there points into a module that is unloaded.
        c.append("void Unregister%s()\n{\n" % i.name)
        c.append("    if (initCount == 0 || --initCount != 0)\n        return;\n")
        if enums or lists or records:
            c.append("    auto& types = ::vorna::soap::TypeRegistry::instance();\n")
        if records:
            if has_props:
                c.append("    for (const PropRow& prop : kItemNames)\n"
                         "        types.UnregisterExternalPropName(*kRecords[prop.record], prop.member);\n")
            c.append("    for (int k = 0; k < int(std::size(kRecords)); ++k) {\n"
                     "        types.UnregisterXSElement(*kElements[k]);\n"
                     "        types.UnregisterXSClass(*kRecords[k]);\n    }\n")
        if lists:
            c.append("    for (const ::vorna::soap::ListInfo* l : kLists)\n        types.UnregisterXSInfo(*l);\n")
        if enums:
            c.append("    for (const ::vorna::soap::EnumInfo* e : kEnums)\n        types.UnregisterXSInfo(*e);\n")
        c.append("    ::vorna::soap::InvokeRegistry::instance().UnregisterInterface(kInterface);\n")
        c.append("}\n\n} // namespace vorna::services::contracts\n")
        self.files[name + ".cpp"] = "".join(c)

    @staticmethod
    def contract_lists(i):
        seen, out = set(), []
        refs = [m.type for t in i.declared if t[0] == "record" for m in t[1].members]
        refs += [p.type for o in i.operations for p in o.params] + [o.result for o in i.operations]
        for t in refs:
            if t[0] == "list":
                key = list_key(t[1])
                if key not in seen:
                    seen.add(key)
                    out.append(t[1])
        return out

    def contracts_header(self):
        h = [HEADER_TOP, '#include "platform/soap/soap_meta.h"\n\nnamespace vorna::services::contracts {\n\n'
             "// The types a contract registers, in registration order.\n"
             "struct ContractTypes {\n    const char* interfaceName;\n"
             "    const ::vorna::soap::EnumInfo* const* enums;\n    int enumCount;\n"
             "    const ::vorna::soap::ClassInfo* const* records;\n    int recordCount;\n};\n\n"]
        for i in sorted(self.m.interfaces, key=lambda i: i.name):
            h.append("// Registers contract %s with the SOAP runtime; later calls do nothing.\n"
                     "void Register%s();\n"
                     "// Undoes one call of Register%s; the last one takes the contract out of\n"
                     "// the runtime again.\n"
                     "void Unregister%s();\nextern const ContractTypes kTypes%s;\n"
                     % (i.name, i.name, i.name, i.name, i.name))
        h.append("\n// Every contract of the tables, in the order of their names.\n"
                 "inline const ContractTypes* const kAllContractTypes[] = {\n")
        h.extend("    &kTypes%s,\n" % i.name for i in sorted(self.m.interfaces, key=lambda i: i.name))
        h.append("};\n\n} // namespace vorna::services::contracts\n")
        self.files["services/gen/contracts.h"] = "".join(h)


def param_ns_item(t):
    if t[0] == "list":
        item = t[1]
        return namespace_uri(list_key(item)[0]), item_name(item)
    if t[0] in ("enum", "record"):
        return namespace_uri(t[1].ns), ""
    return "", ""


def load(paths):
    model = Model()
    for p in sorted(paths):
        model.parse(p)
    model.check()
    return model


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", help="output folder (files go below services/gen/)")
    ap.add_argument("--list", action="store_true", help="print the generated file names and stop")
    ap.add_argument("--stamp", help="file touched after a successful run")
    ap.add_argument("inputs", nargs="+")
    a = ap.parse_args(argv)
    try:
        files = Emitter(load(a.inputs)).emit()
    except VdcError as e:
        print("vdcgen: error: %s" % e, file=sys.stderr)
        return 1
    if a.list:
        print(";".join(sorted(files)))
        return 0
    if not a.out:
        ap.error("--out or --list is required")
    for rel, text in files.items():
        path = os.path.join(a.out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old != text:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    if a.stamp:
        with open(a.stamp, "w") as f:
            f.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
