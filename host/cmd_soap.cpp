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
#include "platform/soap/wsdl_writer.h"
#include "platform/soap/soap_client.h"
#include "platform/core/settings.h"
#include "platform/core/atomic_file.h"
#include "services/gen/contracts.h"
#include "services/registration.h"
#include "services/request_params.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <map>

namespace {

using namespace vorna::soap;

// Implements the "soap" host command by dispatching a subcommand to a runner. The runners inspect
// the contract and type registries, write or read data-contract XML, build request and response
// envelopes, emit WSDL or make a live HTTP call. dispatch registers every service before any
// runner looks a name up, turns library exceptions into exit code 1, and soapCommand flushes both
// streams at the end. All runners share the static out() and err() streams and writeOut, which
// flushes buffered text before writing raw bytes. Text that comes from files or from the other
// party passes through terminalSafe before it reaches the terminal.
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
    "  reply CONTRACT OPERATION [RESULT-FILE]\n"
    "                         the response envelope a service would send\n"
    "  call CONTRACT OPERATION --endpoint URL [--params JSON|@FILE] [--timeout S]\n"
    "       [--ca FILE] [--trace]\n"
    "                         call an operation of a service over HTTP or HTTPS\n"
    "  wsdl CONTRACT [--out FILE] [--address URL]\n"
    "                         the WSDL 1.1 document of a contract, from the registrations\n"
    "\n"
    "Run 'vorna-host soap SUBCOMMAND --help' for details.\n";

// Each help text goes to standard output with exit code 0 for --help, and to standard error with
// exit code 2 when the arguments are wrong.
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

const char kWsdlHelp[] =
    "Usage: vorna-host soap wsdl CONTRACT [--out FILE] [--address URL]\n"
    "\n"
    "Writes the WSDL 1.1 document of the registered contract CONTRACT (ICTe, IMDFe,\n"
    "INFe, ICargas, ATMWebSvrPortType), generated from the registrations: the\n"
    "operations with their parameters and result elements, the SOAPAction of each,\n"
    "and one schema per data-contract namespace with every record, list and\n"
    "enumeration the operations use (optional members minOccurs=\"0\", nil ones\n"
    "nillable). The four platform contracts are document/literal, the endorsement\n"
    "contract rpc/encoded. The service address is a placeholder that never\n"
    "resolves unless --address gives one.\n"
    "\n"
    "The document goes to standard output, or to FILE, which appears whole or not\n"
    "at all.\n";

const char kReplyHelp[] =
    "Usage: vorna-host soap reply CONTRACT OPERATION [RESULT-FILE]\n"
    "\n"
    "Prints the SOAP 1.1 response envelope a service would send for OPERATION, in\n"
    "the contract's message encoding: what a stand-in service answers, or what\n"
    "another SOAP stack is checked against. RESULT-FILE is a JSON object\n"
    "{\"result\": VALUE} with VALUE in the form of 'request' parameters (a result\n"
    "wrapper record for the platform contracts, a string for the endorsement\n"
    "contract); without it, or with null, the result element is nil.\n";

const char kCallHelp[] =
    "Usage: vorna-host soap call CONTRACT OPERATION --endpoint URL [--params JSON|@FILE]\n"
    "                            [--timeout SECONDS] [--ca FILE] [--trace]\n"
    "\n"
    "Calls OPERATION of the registered contract CONTRACT at the service address URL\n"
    "(http or https): a SOAP 1.1 POST of the request envelope with the operation's\n"
    "SOAPAction, in the contract's message encoding. The parameters are a JSON\n"
    "object as for 'request', given inline or as @FILE. The result is printed as\n"
    "JSON {\"result\": VALUE}, the form 'reply' reads; null when the service sent\n"
    "no result.\n"
    "\n"
    "HTTPS checks the certificate and the host name, always, against the system's\n"
    "CA store or the CA certificates of --ca FILE (PEM). --timeout bounds the whole\n"
    "call (default 60 s; connecting at most 10 s). A proxy comes from the\n"
    "environment (https_proxy, http_proxy, no_proxy). Redirects are not followed.\n"
    "Answers larger than 32 MiB are refused.\n"
    "\n"
    "HTTP basic credentials come from the settings SOAP user and SOAP password\n"
    "(environment VORNA_SOAP_USER and VORNA_SOAP_PASSWORD, or the configuration\n"
    "file); they are never printed or traced. --trace prints the exchange on\n"
    "standard error, with credentials and password parameters (senha) hidden.\n"
    "\n"
    "Exit codes: 0 the call succeeded; 1 a bad parameter or contract; 2 usage;\n"
    "3 a SOAP fault (code, text and detail on standard error); 4 an HTTP status\n"
    "other than 200, a redirect included; 5 a timeout; 6 a TLS failure (an\n"
    "untrusted certificate, a wrong host name); 7 no connection, or an answer cut\n"
    "short, too large or with damaged gzip data; 8 an answer that is not the\n"
    "operation's response.\n";

// Function-local static, created on first use and shared by every runner; it buffers, so it must
// be flushed before bytes are written to stdout directly and before the process returns.
QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

// The same on standard error; runners flush it before printing their result so warnings appear
// ahead of the output.
QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

// Braced namespace followed by the local name, as the list help describes: namespace "urn:x" and
// name "Carga" give "{urn:x}Carga".
QString key(const char* ns, const char* name)
{
    return u'{' + QString::fromUtf8(ns) + u'}' + QString::fromUtf8(name);
}

// Recurses through list item types, so a list of lists of int prints "list:list:int"; the Enum and
// Record cases dereference enumType and recordType, which must be set for those kinds.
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

// The four spellings shown on member lines of the types listing.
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

// Prints each interface line, then each of its operations followed directly by that operation's
// parameters, so a parameter always follows the operation it belongs to.
void listInterfaces(QTextStream& o)
{
    for (const InterfaceInfo* i : InvokeRegistry::instance().interfaces()) {
        QStringList options;
        // Only these two option flags are reported; an interface with neither is shown as
        // options=none.
        if (i->options & ioDocument)
            options << QStringLiteral("ioDocument");
        if (i->options & ioSOAP12)
            options << QStringLiteral("ioSOAP12");
        o << "interface " << i->name << " namespace=" << i->ns << " encoding=" << i->encoding
          << " soapaction=" << i->soapAction
          << " options=" << (options.isEmpty() ? QStringLiteral("none") : options.join(u',')) << '\n';
        for (const OperationInfo& op : i->operations) {
            o << "operation " << i->name << '.' << op.name << " result=" << typeText(op.result.type);
            // The result element name and its optional and nillable flags are printed only when
            // the operation carries method info.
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

// Prints one contract line per registered interface, then record and enumeration counts per
// namespace from the type registry.
void listSummary(QTextStream& o)
{
    for (const InterfaceInfo* i : InvokeRegistry::instance().interfaces()) {
        int records = 0;
        int enums = 0;
        const QByteArray name = i->name.toUtf8();
        // The counts come from the generated contract table, matched by interface name as UTF-8
        // bytes; with no match both stay 0, and a later match overwrites an earlier one.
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
    // A std::map keeps the namespace lines sorted by URI, so the output does not depend on
    // registration order.
    std::map<QString, Count> perNamespace;
    for (const ClassInfo* c : TypeRegistry::instance().classes())
        ++perNamespace[QString::fromUtf8(c->ns)].records;
    for (const EnumInfo* e : TypeRegistry::instance().enums())
        ++perNamespace[QString::fromUtf8(e->ns)].enums;
    for (const auto& [ns, n] : perNamespace)
        o << "namespace " << ns << " records=" << n.records << " enumerations=" << n.enums << '\n';
}

// Lists first, then each record followed by its members, then the top-level elements.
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
            // An empty external name means the member has no item name, and the item= suffix is
            // left out.
            const QString item = reg.externalPropName(*c, m.name);
            if (!item.isEmpty())
                o << " item=" << item;
            o << '\n';
        }
    }
    for (const ClassInfo* c : reg.elements())
        o << "element " << key(c->ns, c->name) << '\n';
}

// The ordinal printed is the member's index in the enumeration's member array, starting at 0.
void listEnums(QTextStream& o)
{
    for (const EnumInfo* e : TypeRegistry::instance().enums()) {
        o << "enum " << key(e->ns, e->name) << " members=" << e->count << '\n';
        for (int k = 0; k < e->count; ++k)
            o << "value " << QString::fromUtf8(e->name) << ' ' << k << ' ' << QString::fromUtf8(e->members[k]) << '\n';
    }
}

// Looks anywhere in the arguments, so "write Carga --help" prints help instead of writing.
bool wantsHelp(const QStringList& args)
{
    return args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("--help-all")) ||
           args.contains(QStringLiteral("-h"));
}

// Removes "--encoding X" from args; false on a bad value.
bool takeEncoding(QStringList& args, Encoding& enc)
{
    // UTF-8 is the default when the option is absent; only the first "--encoding" is taken, so a
    // repeated one stays in args and fails the caller's argument-count check.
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
    // Both the option and its value are removed so that the caller counts only positional
    // arguments.
    args.remove(at, 2);
    return true;
}

// Resolves TYPE or NAME@NAMESPACE to exactly one registered record; none or several is reported
// and gives null.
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

// Flushes the text stream first, so a line already written through out(), such as the SOAPAction
// header, precedes the bytes; a newline always follows the document.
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
    // value(0) is empty when no section is given, which selects all four sections in the order
    // below.
    const QString section = args.value(0);
    const QStringList sections = {QStringLiteral("summary"), QStringLiteral("interfaces"), QStringLiteral("types"),
                                  QStringLiteral("enumerations")};
    // More than one argument, or an unknown section name, is a usage error.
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
    // The unique_ptr owns the object that create() returns.
    std::unique_ptr<TRemotable> obj(type->create());
    // A required date-time must hold a value to be written, and a fresh
    // object has none: it gets the earliest one, as a peer's unset date does.
    for (int i = 0; i < obj->memberCount(); ++i) {
        const MemberInfo& m = obj->memberInfo(i);
        // Only members that are exactly Req (not ReqNil), of date-time kind and with no value yet
        // get the default object; every other member is left as created.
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
    // The same default limits the document reader uses, so a file is refused here before it is
    // loaded.
    const ReaderLimits limits;
    QFile file(path);
    // QFileInfo reports size 0 for a missing file, which passes this check, so the open below is
    // what reports it.
    if (QFileInfo(file).size() > limits.maxBytes) {
        err() << "vorna-host soap: " << path << ": document too large (limit " << limits.maxBytes << " bytes)\n";
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        err() << "vorna-host soap: cannot read " << path << ": " << file.errorString() << '\n';
        return false;
    }
    // Reads at most one byte past the limit, so a file that grew after the size check still comes
    // out larger than the limit rather than as a truncated document.
    bytes = file.read(limits.maxBytes + 1);
    return true;
}

// Parses FILE as TYPE and writes the object back in the chosen encoding; argument order is TYPE
// then FILE after "--encoding" is removed.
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
    // Reader warnings gather in the report and are printed, then flushed, before the document goes
    // to standard output.
    std::unique_ptr<TRemotable> obj = ReadDocument(xml, *type, limits, &report);
    for (const QString& w : report.warnings)
        err() << "vorna-host soap: warning: " << vorna::host::terminalSafe(w) << '\n';
    err().flush();
    writeOut(WriteDocument(*obj, enc));
    return 0;
}

// The registered interface, or null after reporting the names that exist.
const InterfaceInfo* findContract(const QString& contract)
{
    // An exact registered name is returned at once; otherwise every registered name is listed in
    // the message.
    const InterfaceInfo* iface = InvokeRegistry::instance().find(contract);
    if (iface)
        return iface;
    QStringList names;
    for (const InterfaceInfo* i : InvokeRegistry::instance().interfaces())
        names << i->name;
    err() << "vorna-host soap: no contract " << contract << " is registered (contracts: " << names.join(u',')
          << ")\n";
    return nullptr;
}

// The registered interface and operation, or null after reporting the names
// that exist.
const OperationInfo* findOperation(const QString& contract, const QString& operation, const InterfaceInfo*& iface)
{
    // iface is set even when the operation is then missing, so callers must check the returned
    // operation, not iface.
    iface = findContract(contract);
    if (!iface)
        return nullptr;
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
    // code follows the stage reached: 0 after help, 2 for a wrong count, 1 when the contract or
    // operation is unknown; callers return code whenever the result is null.
    code = 0;
    if (wantsHelp(args)) {
        out() << help;
        return nullptr;
    }
    code = 2;
    // The counts include CONTRACT and OPERATION: request and reply take 2 or 3 arguments, response
    // exactly 3, call exactly 2 once its options are removed.
    if (args.size() < minArgs || args.size() > maxArgs) {
        err() << help;
        return nullptr;
    }
    code = 1;
    return findOperation(args.at(0), args.at(1), iface);
}

// A JSON object from the bytes of `what` (a file name, or "--params");
// false after reporting why not.
bool parseJsonObject(const QString& what, const QByteArray& bytes, QJsonObject& object,
                     const char* expected = "a JSON object of parameters")
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // A syntax error is reported with Qt's message and the byte offset where parsing stopped.
    if (error.error != QJsonParseError::NoError) {
        err() << "vorna-host soap: " << what << ": " << error.errorString() << " at offset " << error.offset << '\n';
        return false;
    }
    // Valid JSON that is not an object, such as an array or a number, is refused with the expected
    // text.
    if (!doc.isObject()) {
        err() << "vorna-host soap: " << what << ": expected " << expected << '\n';
        return false;
    }
    object = doc.object();
    return true;
}

// The size-limited read and the parse together; either failure has already been reported when this
// returns false.
bool readJsonFile(const QString& path, QJsonObject& object, const char* expected = "a JSON object of parameters")
{
    QByteArray bytes;
    return readInput(path, bytes) && parseJsonObject(path, bytes, object, expected);
}

// Without PARAMS-FILE the object stays empty, and RequestArgsFromJson fills every parameter as the
// request help describes.
int runRequest(const QStringList& args)
{
    const InterfaceInfo* iface = nullptr;
    int code = 0;
    const OperationInfo* op = callOf(args, kRequestHelp, 2, 3, iface, code);
    if (!op)
        return code;
    QJsonObject params;
    if (args.size() == 3 && !readJsonFile(args.at(2), params))
        return 1;
    const std::vector<Slot> callArgs = vorna::services::RequestArgsFromJson(*op, params);
    const QByteArray envelope = BuildRequest(*iface, op->name, callArgs);
    // The header line goes through out(), and writeOut flushes it before the envelope bytes, so
    // the header always comes first.
    out() << "SOAPAction: \"" << iface->soapActionFor(op->name) << "\"\n";
    writeOut(envelope);
    return 0;
}

// A document written by WriteDocument with its DEL and C1 characters as
// character references: it reads back as the same document, and prints as
// plain text.
QByteArray terminalSafeDocument(const QByteArray& xml, Encoding enc)
{
    // The bytes are decoded in the document's own encoding so escaping works per character, and
    // re-encoded in that same encoding; newline and tab are kept as they are.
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
    // The empty braces pass default options; false means the result element was absent or nil,
    // which is reported but still exits 0.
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
        // The contract's encoding name selects the output encoding; a name encodingFromName
        // rejects ends the command through the handler in dispatch.
        const Encoding enc = encodingFromName(iface->encoding);
        // The record result is held in result.obj, cast here because the result kind is Record;
        // any other kind is printed from the string field s.
        writeOut(terminalSafeDocument(WriteDocument(*static_cast<const TRemotable*>(result.obj.get()), enc), enc));
    } else {
        writeOut(vorna::host::terminalSafe(result.s).toUtf8());
    }
    return 0;
}

// Removes "NAME VALUE" from args into `value`; false when the value is missing.
bool takeOption(QStringList& args, const QString& name, QString& value)
{
    const int at = args.indexOf(name);
    if (at < 0)
        return true;
    if (at + 1 >= args.size()) {
        err() << "vorna-host soap: " << name << " needs a value\n";
        return false;
    }
    value = args.at(at + 1);
    args.remove(at, 2);
    return true;
}

int runWsdl(QStringList args)
{
    if (wantsHelp(args)) {
        out() << kWsdlHelp;
        return 0;
    }
    QString outPath;
    QString address;
    // Options are removed before the count check, so they may appear before or after CONTRACT.
    if (!takeOption(args, QStringLiteral("--out"), outPath) || !takeOption(args, QStringLiteral("--address"), address))
        return 2;
    if (args.size() != 1) {
        err() << kWsdlHelp;
        return 2;
    }
    const InterfaceInfo* iface = findContract(args.first());
    if (!iface)
        return 1;
    // An empty --address value gives the placeholder too, since only emptiness is tested.
    const QByteArray wsdl = WriteWsdl(*iface, address.isEmpty() ? PlaceholderAddress(*iface) : address);
    if (outPath.isEmpty()) {
        writeOut(wsdl);
        return 0;
    }
    // Writes through TAtomicFile and Commit, which the wsdl help describes as making FILE appear
    // whole or not at all.
    vorna::TAtomicFile file(outPath);
    file.Open().write(wsdl);
    file.Commit();
    return 0;
}

int runReply(const QStringList& args)
{
    const InterfaceInfo* iface = nullptr;
    int code = 0;
    const OperationInfo* op = callOf(args, kReplyHelp, 2, 3, iface, code);
    if (!op)
        return code;
    QJsonObject answer;
    if (args.size() == 3 && !readJsonFile(args.at(2), answer, "a JSON object {\"result\": VALUE}"))
        return 1;
    // Any key other than "result" is refused; args.at(2) is in range here because the object is
    // non-empty only when a file was given.
    for (auto it = answer.begin(); it != answer.end(); ++it) {
        if (it.key() != QLatin1String("result")) {
            err() << "vorna-host soap: " << args.at(2) << ": unknown key " << it.key() << " (expected \"result\")\n";
            return 1;
        }
    }
    Slot result;
    const QJsonValue value = answer.value(QStringLiteral("result"));
    // Absent or null leaves the slot unspecified, which BuildResponse writes as a nil result
    // element; a value is converted first and only then marked specified.
    if (!value.isUndefined() && !value.isNull()) {
        vorna::services::SlotFromJson(op->result.type, value, result, QStringLiteral("result"));
        result.specified = true;
    }
    writeOut(BuildResponse(*iface, op->name, result));
    return 0;
}

// Exit codes of 'soap call', one per kind of failure.
enum CallExit {
    kCallFault = 3,
    kCallHttpStatus = 4,
    kCallTimeout = 5,
    kCallTls = 6,
    kCallTransport = 7,
    kCallMalformed = 8,
};

// params holds the raw --params text, parsed only after the contract and operation are found.
struct CallOptions {
    SoapEndpoint endpoint;
    QString params;
    bool trace = false;
};

// Reads the options of 'soap call' from args (leaving CONTRACT OPERATION);
// false after reporting a bad one.
bool takeCallOptions(QStringList& args, CallOptions& o)
{
    // All options are removed first, so only CONTRACT and OPERATION remain for the exact count of
    // two in runCall.
    QString timeout;
    if (!takeOption(args, QStringLiteral("--endpoint"), o.endpoint.url) ||
        !takeOption(args, QStringLiteral("--params"), o.params) ||
        !takeOption(args, QStringLiteral("--timeout"), timeout) ||
        !takeOption(args, QStringLiteral("--ca"), o.endpoint.http.caFile))
        return false;
    // A flag without a value; only its first occurrence is removed.
    const int traceAt = args.indexOf(QStringLiteral("--trace"));
    if (traceAt >= 0) {
        o.trace = true;
        args.remove(traceAt);
    }
    if (o.endpoint.url.isEmpty()) {
        err() << "vorna-host soap: call needs --endpoint URL\n";
        return false;
    }
    if (!timeout.isEmpty()) {
        bool ok = false;
        const double seconds = timeout.toDouble(&ok);
        // The negated comparison also rejects NaN, and zero or negative values fail it as well.
        if (!ok || !(seconds > 0) || seconds > 86400) {
            err() << "vorna-host soap: --timeout takes seconds between 0 and 86400, not " << timeout << '\n';
            return false;
        }
        // Fractions are kept to the millisecond: "2.5" gives 2500 ms. The connect bound is capped
        // at the total, so "--timeout 3" lowers a larger connect timeout to 3000 ms.
        o.endpoint.http.totalTimeoutMs = int(seconds * 1000);
        o.endpoint.http.connectTimeoutMs = std::min(o.endpoint.http.connectTimeoutMs, o.endpoint.http.totalTimeoutMs);
    }
    // Credentials come from the settings (VORNA_SOAP_USER, VORNA_SOAP_PASSWORD
    // or the configuration file), never from the command line, where any
    // user of the machine could read them.
    o.endpoint.http.user = vorna::Setting(QStringLiteral("SOAP user"));
    o.endpoint.http.password = vorna::Setting(QStringLiteral("SOAP password"));
    return true;
}

// The call's arguments from --params: JSON text, or @FILE.
bool callParams(const CallOptions& o, QJsonObject& params)
{
    // An empty value, absent or given as "", means no parameters, so the object stays empty.
    if (o.params.isEmpty())
        return true;
    if (o.params.startsWith(u'@'))
        return readJsonFile(o.params.mid(1), params);
    return parseJsonObject(QStringLiteral("--params"), o.params.toUtf8(), params);
}

// Prints the error text, and for a SOAP fault also its detail when there is one; returns the exit
// code it is given.
int callFailure(const ESoapError& e, int code)
{
    err() << "vorna-host soap: " << vorna::host::terminalSafe(e.message()) << '\n';
    // The dynamic_cast separates faults from other SOAP errors, which have no detail to print.
    if (const auto* fault = dynamic_cast<const ESoapFault*>(&e); fault && !fault->detail().isEmpty())
        err() << "vorna-host soap: fault detail: " << vorna::host::terminalSafe(fault->detail()) << '\n';
    return code;
}

int runCall(QStringList args)
{
    if (wantsHelp(args)) {
        out() << kCallHelp;
        return 0;
    }
    CallOptions o;
    if (!takeCallOptions(args, o))
        return 2;
    const InterfaceInfo* iface = nullptr;
    int code = 0;
    const OperationInfo* op = callOf(args, kCallHelp, 2, 2, iface, code);
    if (!op)
        return code;
    QJsonObject params;
    if (!callParams(o, params))
        return 1;
    // Arguments are converted before any network work, so a bad parameter ends the command through
    // dispatch before a connection is made.
    const std::vector<Slot> callArgs = vorna::services::RequestArgsFromJson(*op, params);
    if (o.trace) {
        // The trace keeps newlines and tabs of each line and escapes any other control characters.
        o.endpoint.http.trace = [](const QString& line) {
            err() << "trace: " << vorna::host::terminalSafe(line, u"\n\t") << '\n';
        };
    }
    Slot result;
    ReadReport report;
    bool present = false;
    // Each transport-level exception maps to its own exit code; any other library exception
    // reaches the handler in dispatch and gives 1.
    try {
        present = CallOperation(*iface, op->name, callArgs, o.endpoint, result, &report);
    } catch (const ESoapFault& e) {
        return callFailure(e, kCallFault);
    } catch (const EHttpStatus& e) {
        return callFailure(e, kCallHttpStatus);
    } catch (const ETransportError& e) {
        const auto kind = e.kind();
        // Timeouts and TLS failures get their own codes; every other transport kind counts as no
        // connection.
        return callFailure(e, kind == ETransportError::Kind::Timeout ? kCallTimeout
                              : kind == ETransportError::Kind::Tls   ? kCallTls
                                                                     : kCallTransport);
    } catch (const EMalformedResponse& e) {
        return callFailure(e, kCallMalformed);
    }
    for (const QString& w : report.warnings)
        err() << "vorna-host soap: warning: " << vorna::host::terminalSafe(w) << '\n';
    // An absent result is not a failure: it is reported, then printed as {"result": null} with
    // exit code 0.
    if (!present)
        err() << "vorna-host soap: the response holds no result (" << op->name << "Result is absent or nil)\n";
    err().flush();
    const QJsonObject answer{{QStringLiteral("result"),
                              present ? vorna::services::SlotToJson(op->result.type, result) : QJsonValue()}};
    // JSON escapes every control character, so the other party's text
    // cannot command the terminal.
    writeOut(QJsonDocument(answer).toJson(QJsonDocument::Indented).trimmed());
    return 0;
}

int dispatch(const QStringList& args)
{
    // No arguments prints usage on standard error with exit 2; help as the first argument prints
    // it on standard output with exit 0. Later help flags are left to the runners.
    if (args.isEmpty() || wantsHelp({args.first()})) {
        (args.isEmpty() ? err() : out()) << kUsage;
        return args.isEmpty() ? 2 : 0;
    }
    // Registration happens only after the help check and before any runner reads the registries.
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
        if (sub == QLatin1String("wsdl"))
            return runWsdl(rest);
        if (sub == QLatin1String("reply"))
            return runReply(rest);
        if (sub == QLatin1String("call"))
            return runCall(rest);
    } catch (const vorna::Exception& e) {
        // A fault's text comes from the other party: it never commands the
        // terminal.
        err() << "vorna-host soap: " << vorna::host::terminalSafe(e.message()) << '\n';
        return 1;
    }
    // Reached only when no subcommand name matched, since every matching branch returns.
    err() << "vorna-host soap: unknown subcommand '" << sub << "'\n\n" << kUsage;
    return 2;
}

// Flushes both shared streams so buffered text is written before the exit code is returned.
int soapCommand(const QStringList& args)
{
    const int code = dispatch(args);
    out().flush();
    err().flush();
    return code;
}

} // namespace

// Registers the command under the name "soap" with its one-line description and entry point.
VORNA_HOST_COMMAND("soap", "list the SOAP contracts, write or round-trip a data-contract document, build a request or read a response", soapCommand);
