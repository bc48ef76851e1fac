// vorna-host soap: inspect the SOAP contracts the library registers, write a
// fresh data-contract object as XML, read a document and write it back, and
// build the request or read the response of any operation.

#include "host/command.h"
#include "host/terminal_text.h"

#include "platform/soap/invoke_registry.h"
#include "platform/soap/remotable.h"
#include "platform/soap/soap_error.h"
#include "platform/soap/soap_message.h"
#include "platform/soap/type_registry.h"
#include "platform/soap/xml_reader.h"
#include "platform/soap/xml_writer.h"
#include "services/gen/contracts.h"
#include "services/registration.h"
#include "services/request_params.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>
#include <map>

namespace {

using namespace vorna::soap;

const char kUsage[] =
    "Usage: vorna-host soap SUBCOMMAND [ARGS]\n"
    "\n"
    "The SOAP contracts of the freight web services, as registered when the\n"
    "library loads (insurance endorsement, CT-e, MDF-e, NF-e, cargo integration).\n"
    "\n"
    "Subcommands:\n"
    "  list [SECTION]         counts, interfaces, operations, types and enumerations,\n"
    "                         one item per line; SECTION limits the output to one\n"
    "                         of summary, interfaces, types, enumerations\n"
    "  write TYPE             a freshly created object of TYPE as an XML document\n"
    "  roundtrip TYPE FILE    read FILE into TYPE and write it back\n"
    "  request CONTRACT OPERATION [PARAMS-FILE]\n"
    "                         the SOAPAction header and the request envelope of a call\n"
    "  response CONTRACT OPERATION FILE\n"
    "                         read a response envelope and write its result back\n"
    "\n"
    "Run 'vorna-host soap SUBCOMMAND --help' for details.\n";

const char kListHelp[] =
    "Usage: vorna-host soap list [summary|interfaces|types|enumerations]\n"
    "\n"
    "Prints the registrations in a stable text form, one item per line. Each line\n"
    "starts with what it describes:\n"
    "  contract NAME operations=N records=N enumerations=N   (types it registers)\n"
    "  namespace URI records=N enumerations=N\n"
    "  interface NAME namespace=.. encoding=.. soapaction=.. options=..\n"
    "  operation INTERFACE.OPERATION result=TYPE [element=NAME optional nillable]\n"
    "  param INTERFACE.OPERATION.NAME type=TYPE [namespace=..] [item=..] [nillable]\n"
    "  list {NAMESPACE}NAME item=NAME\n"
    "  record {NAMESPACE}NAME members=N\n"
    "  member RECORD.NAME type=TYPE occurs=opt|opt,nil|req|req,nil [item=NAME]\n"
    "  element {NAMESPACE}NAME\n"
    "  enum {NAMESPACE}NAME members=N\n"
    "  value ENUM ORDINAL NAME\n"
    "Types are written as string, int, ..., {NAMESPACE}NAME or list:TYPE.\n"
    "\n"
    "Example: vorna-host soap list enumerations | grep -c '^value TipoIntegracao '\n";

const char kWriteHelp[] =
    "Usage: vorna-host soap write TYPE [--encoding utf-8|ISO-8859-1]\n"
    "\n"
    "Writes a freshly created object of the record type TYPE to standard output.\n"
    "Every optional member of a fresh object is unspecified, so the root element\n"
    "has children only for required members. Required date-times, which have no\n"
    "zero value, are written as 0001-01-01T00:00:00.\n"
    "\n"
    "TYPE is an XML type name (RetornoOfboolean) or, when the name exists in\n"
    "several namespaces, NAME@NAMESPACE with the namespace's path\n"
    "(Carga@WebService.Carga) or its whole URI.\n";

const char kRequestHelp[] =
    "Usage: vorna-host soap request CONTRACT OPERATION [PARAMS-FILE]\n"
    "\n"
    "Prints the SOAPAction header of a call of OPERATION of the registered contract\n"
    "CONTRACT (ICTe, IMDFe, INFe, ICargas, ATMWebSvrPortType), then the SOAP 1.1\n"
    "request envelope in the contract's message encoding.\n"
    "\n"
    "PARAMS-FILE is a JSON object mapping parameter names to values; records are\n"
    "objects of members, lists are arrays, enumerations member names, decimals and\n"
    "date-times strings, StreamBody base64 text or {\"text\": \"...\"}. A parameter\n"
    "left out is nil when it is nillable, else its type's zero value. The format\n"
    "is described in services/README.md. Example:\n"
    "  {\"protocolo\": {\"protocoloIntegracaoCarga\": 1201}, \"tipoDocumentoRetorno\": \"XML\",\n"
    "   \"inicio\": 0, \"limite\": 50}\n";

const char kResponseHelp[] =
    "Usage: vorna-host soap response CONTRACT OPERATION FILE\n"
    "\n"
    "Reads the SOAP 1.1 response envelope FILE of a call of OPERATION into its\n"
    "result (a result wrapper for the platform contracts, a string for the\n"
    "endorsement contract) and writes it back: a record as an XML document in the\n"
    "contract's message encoding, a string as its text. A SOAP fault, a malformed\n"
    "document or one larger than 32 MiB is an error (exit code 1); an absent or\n"
    "nil result is reported on standard error.\n";

const char kRoundtripHelp[] =
    "Usage: vorna-host soap roundtrip TYPE FILE [--encoding utf-8|ISO-8859-1]\n"
    "\n"
    "Reads the XML document FILE, whose root element holds a TYPE (the form that\n"
    "'write' produces), and writes the object back to standard output. Unknown\n"
    "elements, and members in a namespace other than their record type's, are\n"
    "skipped; an enumeration text that is not a member leaves that member\n"
    "unspecified and is reported on standard error. A DTD, a malformed document,\n"
    "an encoding other than UTF-8, UTF-16 or ISO-8859-1, a value that does not\n"
    "fit its type (a list item included), nil where the member cannot be nil or\n"
    "a document larger than 32 MiB or nested deeper than 64 levels is an error\n"
    "(exit code 1).\n"
    "\n"
    "TYPE is named as for 'write'.\n";

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

QString key(const char* ns, const char* name)
{
    return u'{' + QString::fromUtf8(ns) + u'}' + QString::fromUtf8(name);
}

QString typeText(const TypeRef& t)
{
    switch (t.kind) {
    case Kind::String: return QStringLiteral("string");
    case Kind::Int: return QStringLiteral("int");
    case Kind::Long: return QStringLiteral("long");
    case Kind::Double: return QStringLiteral("double");
    case Kind::Boolean: return QStringLiteral("boolean");
    case Kind::DateTime: return QStringLiteral("dateTime");
    case Kind::Decimal: return QStringLiteral("decimal");
    case Kind::AnyType: return QStringLiteral("anyType");
    case Kind::StreamBody: return QStringLiteral("StreamBody");
    case Kind::Enum: return key(t.enumType->ns, t.enumType->name);
    case Kind::Record: return key(t.recordType->ns, t.recordType->name);
    case Kind::List: return QStringLiteral("list:") + typeText(t.listType->item);
    }
    return QString();
}

QString occursText(Occurs o)
{
    switch (o) {
    case Occurs::Opt: return QStringLiteral("opt");
    case Occurs::OptNil: return QStringLiteral("opt,nil");
    case Occurs::Req: return QStringLiteral("req");
    case Occurs::ReqNil: return QStringLiteral("req,nil");
    }
    return QString();
}

void listInterfaces(QTextStream& o)
{
    for (const InterfaceInfo* i : InvokeRegistry::instance().interfaces()) {
        QStringList options;
        if (i->options & ioDocument)
            options << QStringLiteral("ioDocument");
        if (i->options & ioSOAP12)
            options << QStringLiteral("ioSOAP12");
        o << "interface " << i->name << " namespace=" << i->ns << " encoding=" << i->encoding
          << " soapaction=" << i->soapAction
          << " options=" << (options.isEmpty() ? QStringLiteral("none") : options.join(u',')) << '\n';
        for (const OperationInfo& op : i->operations) {
            o << "operation " << i->name << '.' << op.name << " result=" << typeText(op.result.type);
            if (op.hasMethodInfo) {
                o << " element=" << op.result.name;
                if (op.flags & mfOptional)
                    o << " optional";
                if (op.flags & mfNillable)
                    o << " nillable";
            }
            o << '\n';
            for (const ParamInfo& p : op.params) {
                o << "param " << i->name << '.' << op.name << '.' << p.name << " type=" << typeText(p.type);
                if (!p.ns.isEmpty())
                    o << " namespace=" << p.ns;
                if (!p.itemName.isEmpty())
                    o << " item=" << p.itemName;
                if (p.nillable)
                    o << " nillable";
                o << '\n';
            }
        }
    }
}

void listSummary(QTextStream& o)
{
    for (const InterfaceInfo* i : InvokeRegistry::instance().interfaces()) {
        int records = 0;
        int enums = 0;
        const QByteArray name = i->name.toUtf8();
        for (const vorna::services::contracts::ContractTypes* t : vorna::services::contracts::kAllContractTypes) {
            if (name == t->interfaceName) {
                records = t->recordCount;
                enums = t->enumCount;
            }
        }
        o << "contract " << i->name << " operations=" << i->operations.size() << " records=" << records
          << " enumerations=" << enums << '\n';
    }
    struct Count {
        int records = 0;
        int enums = 0;
    };
    std::map<QString, Count> perNamespace;
    for (const ClassInfo* c : TypeRegistry::instance().classes())
        ++perNamespace[QString::fromUtf8(c->ns)].records;
    for (const EnumInfo* e : TypeRegistry::instance().enums())
        ++perNamespace[QString::fromUtf8(e->ns)].enums;
    for (const auto& [ns, n] : perNamespace)
        o << "namespace " << ns << " records=" << n.records << " enumerations=" << n.enums << '\n';
}

void listTypes(QTextStream& o)
{
    const TypeRegistry& reg = TypeRegistry::instance();
    for (const ListInfo* l : reg.lists())
        o << "list " << key(l->ns, l->name) << " item=" << QString::fromUtf8(l->itemName) << '\n';
    for (const ClassInfo* c : reg.classes()) {
        o << "record " << key(c->ns, c->name) << " members=" << c->memberCount << '\n';
        for (int k = 0; k < c->memberCount; ++k) {
            const MemberInfo& m = c->members[k];
            o << "member " << QString::fromUtf8(c->name) << '.' << QString::fromUtf8(m.name)
              << " type=" << typeText(m.type) << " occurs=" << occursText(m.occurs);
            const QString item = reg.externalPropName(*c, m.name);
            if (!item.isEmpty())
                o << " item=" << item;
            o << '\n';
        }
    }
    for (const ClassInfo* c : reg.elements())
        o << "element " << key(c->ns, c->name) << '\n';
}

void listEnums(QTextStream& o)
{
    for (const EnumInfo* e : TypeRegistry::instance().enums()) {
        o << "enum " << key(e->ns, e->name) << " members=" << e->count << '\n';
        for (int k = 0; k < e->count; ++k)
            o << "value " << QString::fromUtf8(e->name) << ' ' << k << ' ' << QString::fromUtf8(e->members[k]) << '\n';
    }
}

bool wantsHelp(const QStringList& args)
{
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("--help-all")) ||
           args.contains(QStringLiteral("-h"));
}

// Removes "--encoding X" from args; false on a bad value.
bool takeEncoding(QStringList& args, Encoding& enc)
{
    enc = Encoding::Utf8;
    const int at = args.indexOf(QStringLiteral("--encoding"));
    if (at < 0)
        return true;
    if (at + 1 >= args.size()) {
        err() << "vorna-host soap: --encoding needs a value\n";
        return false;
    }
    try {
        enc = encodingFromName(args.at(at + 1));
    } catch (const ESoapError& e) {
        err() << "vorna-host soap: " << vorna::host::terminalSafe(e.message()) << '\n';
        return false;
    }
    args.remove(at, 2);
    return true;
}

const ClassInfo* findType(const QString& typeText)
{
    const qsizetype at = typeText.indexOf(u'@');
    const QString name = at < 0 ? typeText : typeText.left(at);
    const QString ns = at < 0 ? QString() : typeText.mid(at + 1);
    std::vector<const ClassInfo*> found;
    for (const ClassInfo* c : TypeRegistry::instance().findClassesByName(name)) {
        const QString uri = QString::fromUtf8(c->ns);
        if (ns.isEmpty() || uri == ns || uri.endsWith(u'/' + ns) || uri.endsWith(u'.' + ns))
            found.push_back(c);
    }
    if (found.size() == 1)
        return found.front();
    if (found.empty()) {
        err() << "vorna-host soap: no record type " << typeText << " is registered\n";
    } else {
        err() << "vorna-host soap: " << typeText << " exists in several namespaces; write NAME@NAMESPACE:\n";
        for (const ClassInfo* c : found)
            err() << "  " << key(c->ns, c->name) << '\n';
    }
    return nullptr;
}

void writeOut(const QByteArray& bytes)
{
    out().flush();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int runList(const QStringList& args)
{
    if (wantsHelp(args)) {
        out() << kListHelp;
        return 0;
    }
    const QString section = args.value(0);
    const QStringList sections = {QStringLiteral("summary"), QStringLiteral("interfaces"), QStringLiteral("types"),
                                  QStringLiteral("enumerations")};
    if (args.size() > 1 || (!section.isEmpty() && !sections.contains(section))) {
        err() << kListHelp;
        return 2;
    }
    if (section.isEmpty() || section == QLatin1String("summary"))
        listSummary(out());
    if (section.isEmpty() || section == QLatin1String("interfaces"))
        listInterfaces(out());
    if (section.isEmpty() || section == QLatin1String("types"))
        listTypes(out());
    if (section.isEmpty() || section == QLatin1String("enumerations"))
        listEnums(out());
    out().flush();
    return 0;
}

int runWrite(QStringList args)
{
    if (wantsHelp(args)) {
        out() << kWriteHelp;
        return 0;
    }
    Encoding enc;
    if (!takeEncoding(args, enc))
        return 2;
    if (args.size() != 1) {
        err() << kWriteHelp;
        return 2;
    }
    const ClassInfo* type = findType(args.first());
    if (!type)
        return 1;
    std::unique_ptr<TRemotable> obj(type->create());
    // A required date-time must hold a value to be written, and a fresh
    // object has none: it gets the earliest one, as a peer's unset date does.
    for (int i = 0; i < obj->memberCount(); ++i) {
        const MemberInfo& m = obj->memberInfo(i);
        if (m.occurs == Occurs::Req && m.type.kind == Kind::DateTime && !obj->slot(i).obj)
            obj->slot(i).obj = std::make_unique<TXSDateTime>();
    }
    writeOut(WriteDocument(*obj, enc));
    return 0;
}

// Reads a file the user names, refusing one over the reader's size limit
// before loading it. Reports on standard error and returns false on failure.
bool readInput(const QString& path, QByteArray& bytes)
{
    const ReaderLimits limits;
    QFile file(path);
    if (QFileInfo(file).size() > limits.maxBytes) {
        err() << "vorna-host soap: " << path << ": document too large (limit " << limits.maxBytes << " bytes)\n";
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        err() << "vorna-host soap: cannot read " << path << ": " << file.errorString() << '\n';
        return false;
    }
    bytes = file.read(limits.maxBytes + 1);
    return true;
}

int runRoundtrip(QStringList args)
{
    if (wantsHelp(args)) {
        out() << kRoundtripHelp;
        return 0;
    }
    Encoding enc;
    if (!takeEncoding(args, enc))
        return 2;
    if (args.size() != 2) {
        err() << kRoundtripHelp;
        return 2;
    }
    const ClassInfo* type = findType(args.at(0));
    if (!type)
        return 1;
    const ReaderLimits limits;
    QByteArray xml;
    if (!readInput(args.at(1), xml))
        return 1;
    ReadReport report;
    std::unique_ptr<TRemotable> obj = ReadDocument(xml, *type, limits, &report);
    for (const QString& w : report.warnings)
        err() << "vorna-host soap: warning: " << vorna::host::terminalSafe(w) << '\n';
    err().flush();
    writeOut(WriteDocument(*obj, enc));
    return 0;
}

// The registered interface and operation, or null after reporting the names
// that exist.
const OperationInfo* findOperation(const QString& contract, const QString& operation, const InterfaceInfo*& iface)
{
    iface = InvokeRegistry::instance().find(contract);
    if (!iface) {
        QStringList names;
        for (const InterfaceInfo* i : InvokeRegistry::instance().interfaces())
            names << i->name;
        err() << "vorna-host soap: no contract " << contract << " is registered (contracts: " << names.join(u',')
              << ")\n";
        return nullptr;
    }
    const OperationInfo* op = iface->operation(operation);
    if (!op)
        err() << "vorna-host soap: contract " << contract << " has no operation " << operation << '\n';
    return op;
}

// The call named by CONTRACT OPERATION at the head of the arguments, after
// answering --help or a wrong argument count. Null with `code` set when the
// command ends there.
const OperationInfo* callOf(const QStringList& args, const char* help, qsizetype minArgs, qsizetype maxArgs,
                            const InterfaceInfo*& iface, int& code)
{
    code = 0;
    if (wantsHelp(args)) {
        out() << help;
        return nullptr;
    }
    code = 2;
    if (args.size() < minArgs || args.size() > maxArgs) {
        err() << help;
        return nullptr;
    }
    code = 1;
    return findOperation(args.at(0), args.at(1), iface);
}

int runRequest(const QStringList& args)
{
    const InterfaceInfo* iface = nullptr;
    int code = 0;
    const OperationInfo* op = callOf(args, kRequestHelp, 2, 3, iface, code);
    if (!op)
        return code;
    QJsonObject params;
    if (args.size() == 3) {
        QByteArray bytes;
        if (!readInput(args.at(2), bytes))
            return 1;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
        if (error.error != QJsonParseError::NoError) {
            err() << "vorna-host soap: " << args.at(2) << ": " << error.errorString() << " at offset " << error.offset
                  << '\n';
            return 1;
        }
        if (!doc.isObject()) {
            err() << "vorna-host soap: " << args.at(2) << ": expected a JSON object of parameters\n";
            return 1;
        }
        params = doc.object();
    }
    const std::vector<Slot> callArgs = vorna::services::RequestArgsFromJson(*op, params);
    const QByteArray envelope = BuildRequest(*iface, op->name, callArgs);
    out() << "SOAPAction: \"" << iface->soapActionFor(op->name) << "\"\n";
    writeOut(envelope);
    return 0;
}

// A document written by WriteDocument with its DEL and C1 characters as
// character references: it reads back as the same document, and prints as
// plain text.
QByteArray terminalSafeDocument(const QByteArray& xml, Encoding enc)
{
    const bool latin1 = enc == Encoding::Latin1;
    const QString safe = vorna::host::terminalSafe(latin1 ? QString::fromLatin1(xml) : QString::fromUtf8(xml), u"\n\t",
                                                   vorna::host::ControlSpelling::XmlReference);
    return latin1 ? safe.toLatin1() : safe.toUtf8();
}

int runResponse(const QStringList& args)
{
    const InterfaceInfo* iface = nullptr;
    int code = 0;
    const OperationInfo* op = callOf(args, kResponseHelp, 3, 3, iface, code);
    if (!op)
        return code;
    QByteArray xml;
    if (!readInput(args.at(2), xml))
        return 1;
    Slot result;
    ReadReport report;
    const bool present = ReadResponse(xml, *iface, op->name, result, {}, &report);
    for (const QString& w : report.warnings)
        err() << "vorna-host soap: warning: " << vorna::host::terminalSafe(w) << '\n';
    if (!present) {
        err() << "vorna-host soap: the response holds no result (" << op->name << "Result is absent or nil)\n";
        err().flush();
        return 0;
    }
    err().flush();
    // The result is what the other party sent: its control characters never
    // reach the terminal as they are.
    if (op->result.type.kind == Kind::Record) {
        const Encoding enc = encodingFromName(iface->encoding);
        writeOut(terminalSafeDocument(WriteDocument(*static_cast<const TRemotable*>(result.obj.get()), enc), enc));
    } else {
        writeOut(vorna::host::terminalSafe(result.s).toUtf8());
    }
    return 0;
}

int dispatch(const QStringList& args)
{
    if (args.isEmpty() || wantsHelp({args.first()})) {
        (args.isEmpty() ? err() : out()) << kUsage;
        return args.isEmpty() ? 2 : 0;
    }
    vorna::services::RegisterAll();
    const QString sub = args.first();
    const QStringList rest = args.mid(1);
    try {
        if (sub == QLatin1String("list"))
            return runList(rest);
        if (sub == QLatin1String("write"))
            return runWrite(rest);
        if (sub == QLatin1String("roundtrip"))
            return runRoundtrip(rest);
        if (sub == QLatin1String("request"))
            return runRequest(rest);
        if (sub == QLatin1String("response"))
            return runResponse(rest);
    } catch (const vorna::Exception& e) {
        // A fault's text comes from the other party: it never commands the
        // terminal.
        err() << "vorna-host soap: " << vorna::host::terminalSafe(e.message()) << '\n';
        return 1;
    }
    err() << "vorna-host soap: unknown subcommand '" << sub << "'\n\n" << kUsage;
    return 2;
}

int soapCommand(const QStringList& args)
{
    const int code = dispatch(args);
    out().flush();
    err().flush();
    return code;
}

} // namespace

VORNA_HOST_COMMAND("soap", "list the SOAP contracts, write or round-trip a data-contract document, build a request or read a response", soapCommand);
