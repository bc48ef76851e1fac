#!/usr/bin/python3
"""SOAP services for the call tests, on stacks we did not write.

- spyne: a few operations of each document/literal platform service under
  /ICTe, /IMDFe, /INFe and /ICargas, with the contracts' namespaces; spyne
  validates every request against its own schema (lxml) before the method
  runs.
- plain: Python's http.server. /atm answers the rpc/encoded endorsement
  service; the other paths answer with the faults a client must survive:
  /fault, /error500, /truncated, /slow, /redirect, /big, /bomb, /notsoap; /gzip is
  /atm with a gzip-encoded answer. It also serves as an HTTP proxy for
  addresses of any host (the request line names the whole address).
- tls: the plain server behind a certificate (--tls CERT KEY).

Credentials for /atm come from SOAP_TEST_USER and SOAP_TEST_PASSWORD when
set: then a request without them gets 401. Every request the plain server
receives is appended to WORKDIR/requests.log (headers and body).

Prints "spyne PORT", "plain PORT" and "tls PORT" lines, then serves until
killed.
"""

import argparse
import base64
import gzip
import http.server
import os
import ssl
import sys
import threading
import wsgiref.simple_server

from lxml import etree
from spyne import Application, ComplexModel, ServiceBase, rpc
from spyne.model.primitive import Boolean, Decimal, Integer32, Unicode
from spyne.protocol.soap import Soap11
from spyne.server.wsgi import WsgiApplication
from spyne.util.wsgi_wrapper import WsgiMounter

TEMPURI = "http://tempuri.org/"
SGT = "http://schemas.datacontract.org/2004/07/SGT.WebService"
DC = "http://schemas.datacontract.org/2004/07/Dominio.ObjetosDeValor."
ARRAYS = "http://schemas.microsoft.com/2003/10/Serialization/Arrays"
SOAP_ENV = "http://schemas.xmlsoap.org/soap/envelope/"


def opt(t):
    return t.customize(min_occurs=0, nillable=False)


def optnil(t):
    return t.customize(min_occurs=0, nillable=True)


def record(name, ns, members):
    return type(name, (ComplexModel,), {"__namespace__": ns, "__type_name__": name, "_type_info": members})


ArrayOfstring = record("ArrayOfstring", ARRAYS, [("string", Unicode.customize(min_occurs=0, max_occurs="unbounded"))])
ArrayOfint = record("ArrayOfint", ARRAYS, [("int", Integer32.customize(min_occurs=0, max_occurs="unbounded"))])
# A party as far as these tests send it: the members the tests fill.
Pessoa = record("Pessoa", DC + "Embarcador.Pessoas",
                [("CPFCNPJ", optnil(Unicode)), ("RazaoSocial", optnil(Unicode))])
Protocolos = record("Protocolos", DC + "WebService.Carga", [
    ("Destinatario", optnil(Pessoa)),
    ("ParametroIdentificacaoCliente", optnil(Unicode)),
    ("RastreamentoPedido", optnil(Unicode)),
    ("Remetente", optnil(Pessoa)),
    ("protocoloIntegracaoCarga", opt(Integer32)),
    ("protocoloIntegracaoPedido", opt(Integer32)),
])
PaginacaoOfint = record("PaginacaoOfint", SGT, [("Itens", optnil(ArrayOfint)),
                                                ("NumeroTotalDeRegistro", opt(Integer32))])


def retorno(name, objeto):
    return record(name, SGT, [
        ("CodigoMensagem", opt(Integer32)),
        ("DataRetorno", optnil(Unicode)),
        ("Mensagem", optnil(Unicode)),
        ("Objeto", objeto),
        ("Status", opt(Boolean)),
    ])


RetornoOfboolean = retorno("RetornoOfboolean", opt(Boolean))
RetornoOfstring = retorno("RetornoOfstring", optnil(Unicode))
RetornoOfArrayOfstring = retorno("RetornoOfArrayOfstringuHEDJ7Dj", optnil(ArrayOfstring))
RetornoOfPaginacaoOfint = retorno("RetornoOfPaginacaoOfint51p1vPsU", optnil(PaginacaoOfint))

# Parameters as the contracts send them: every one present, nillable ones
# that may be nil.
REQ_INT = Integer32.customize(min_occurs=1, nillable=False)
REQ_DEC = Decimal.customize(min_occurs=1, nillable=False)
NIL_STR = Unicode.customize(min_occurs=1, nillable=True)
NIL_PROTOCOLOS = Protocolos.customize(min_occurs=1, nillable=True)


class CTe(ServiceBase):
    @rpc(REQ_INT, NIL_STR, NIL_STR, REQ_DEC, REQ_DEC, _returns=RetornoOfboolean)
    def QuitarTituloCTe(ctx, codigoTitulo, dataPagamento, observacao, valorAcrescimo, valorDesconto):
        total = valorAcrescimo - valorDesconto
        return RetornoOfboolean(Status=True, CodigoMensagem=codigoTitulo,
                                Mensagem="titulo %d pago em %s (%s): saldo %s" % (
                                    codigoTitulo, dataPagamento, observacao, total),
                                Objeto=True)


class MDFe(ServiceBase):
    @rpc(NIL_STR, _returns=RetornoOfboolean)
    def SolicitarEncerramentoMDFePorChaveCTe(ctx, chaveCTe):
        if chaveCTe is None:
            return RetornoOfboolean(Status=False, Mensagem="chave ausente", Objeto=False)
        return RetornoOfboolean(Status=True, Mensagem="encerramento de " + chaveCTe, Objeto=True)


class NFe(ServiceBase):
    @rpc(NIL_PROTOCOLOS, NIL_STR, _returns=RetornoOfboolean)
    def ExcluirNotaFiscalPorChave(ctx, protocolo, chaveNFe):
        if protocolo is None:
            return RetornoOfboolean(Status=False, Mensagem="protocolo nulo")
        remetente = protocolo.Remetente.RazaoSocial if protocolo.Remetente else "-"
        return RetornoOfboolean(Status=True, Mensagem="nota %s da carga %s de %s" % (
            chaveNFe, protocolo.protocoloIntegracaoCarga, remetente), Objeto=True)


class Cargas(ServiceBase):
    @rpc(REQ_INT, _returns=RetornoOfArrayOfstring)
    def BuscarListaReciboValePedagio(ctx, protocoloCarga):
        return RetornoOfArrayOfstring(Status=True, Objeto=ArrayOfstring(string=[
            "recibo %d-1" % protocoloCarga, "recibo %d-2 ção" % protocoloCarga]))

    @rpc(REQ_INT, REQ_INT, _returns=RetornoOfPaginacaoOfint)
    def BuscarCargasAguardandoConfirmacaoCancelamento(ctx, inicio, limite):
        itens = list(range(inicio, inicio + limite))
        return RetornoOfPaginacaoOfint(Status=True, Objeto=PaginacaoOfint(
            Itens=ArrayOfint(int=itens), NumeroTotalDeRegistro=1000))

    @rpc(NIL_PROTOCOLOS, _returns=RetornoOfboolean)
    def ConfirmarIntegracaoCarga(ctx, protocolo):
        return RetornoOfboolean(Status=protocolo is not None, Objeto=protocolo is not None,
                                Mensagem=None if protocolo is None else "carga %s" % protocolo.protocoloIntegracaoCarga)


def spyne_app():
    def app(service, name):
        return WsgiApplication(Application([service], tns=TEMPURI, name=name,
                                           in_protocol=Soap11(validator="lxml"), out_protocol=Soap11()))
    return WsgiMounter({"ICTe": app(CTe, "ICTe"), "IMDFe": app(MDFe, "IMDFe"), "INFe": app(NFe, "INFe"),
                        "ICargas": app(Cargas, "ICargas")})


# --- the plain server -----------------------------------------------------

def envelope(body, encoding="utf-8"):
    return ('<?xml version="1.0" encoding="%s"?>'
            '<SOAP-ENV:Envelope xmlns:SOAP-ENV="%s" xmlns:xsd="http://www.w3.org/2001/XMLSchema" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><SOAP-ENV:Body>%s</SOAP-ENV:Body>'
            '</SOAP-ENV:Envelope>' % (encoding, SOAP_ENV, body)).encode(encoding)


def xml_text(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


class Plain(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    log_path = None
    lock = threading.Lock()

    def log_message(self, *args):
        pass

    def answer(self, status, body, content_type="text/xml; charset=utf-8", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        # A request through this server as a proxy names the whole address.
        if self.path.startswith("http://"):
            self.path = "/" + self.path.split("/", 3)[3]
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with Plain.lock, open(Plain.log_path, "ab") as log:
            log.write(("POST %s\n%s\n" % (self.requestline.split(" ")[1], self.headers)).encode("latin-1"))
            log.write(body + b"\n----\n")
        route = getattr(self, "route_" + self.path.strip("/").replace("-", "_"), None)
        if route is None:
            return self.answer(404, b"no such path", "text/plain")
        route(body)

    def route_atm(self, body, compress=False):
        user, password = os.environ.get("SOAP_TEST_USER"), os.environ.get("SOAP_TEST_PASSWORD")
        if user:
            expected = "Basic " + base64.b64encode(("%s:%s" % (user, password)).encode()).decode()
            if self.headers.get("Authorization") != expected:
                return self.answer(401, b"credentials required", "text/plain",
                                   [("WWW-Authenticate", 'Basic realm="averbacao"')])
        root = etree.fromstring(body)
        call = root.find("{%s}Body" % SOAP_ENV)[0]
        op = etree.QName(call).localname
        if self.headers.get("SOAPAction") != '"urn:ATMWebSvr#%s"' % op:
            return self.fault("SOAP-ENV:Client", "SOAPAction %s" % self.headers.get("SOAPAction"))
        params = {etree.QName(p).localname: (p.text or "") for p in call}
        text = "%s por %s: %s" % (op, params.get("usuario"), params.get("xmlCTe", params.get("xmlNFe", "")))
        payload = envelope('<ns1:%sResponse xmlns:ns1="urn:ATMWebSvr" SOAP-ENV:encodingStyle='
                           '"http://schemas.xmlsoap.org/soap/encoding/"><return xsi:type="xsd:string">%s</return>'
                           '</ns1:%sResponse>' % (op, xml_text(text), op), "ISO-8859-1")
        headers = []
        if compress:
            if "gzip" not in self.headers.get("Accept-Encoding", ""):
                return self.answer(406, b"gzip not accepted", "text/plain")
            payload = gzip.compress(payload)
            headers.append(("Content-Encoding", "gzip"))
        self.answer(200, payload, "text/xml; charset=ISO-8859-1", headers)

    def route_gzip(self, body):
        self.route_atm(body, compress=True)

    def fault(self, code, text):
        self.answer(500, envelope('<SOAP-ENV:Fault><faultcode>%s</faultcode><faultstring>%s</faultstring>'
                                  '<detail><Erro codigo="17">%s</Erro></detail></SOAP-ENV:Fault>'
                                  % (code, xml_text(text), xml_text(text))))

    def route_fault(self, body):
        self.fault("SOAP-ENV:Server", "Protocolo de averbação inválido")

    def route_error500(self, body):
        self.answer(500, b"<html><body><h1>Internal Server Error</h1>\x1b[31m</body></html>", "text/html")

    def route_notsoap(self, body):
        self.answer(200, b"<html><body>Bem-vindo</body></html>", "text/html")

    def route_truncated(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", "4000")
        self.end_headers()
        self.wfile.write(envelope("<x>")[:200])
        self.wfile.flush()
        self.close_connection = True

    def route_slow(self, body):
        # Answers only once the client has given up: it waits for the
        # connection to close (bounded, so a lost client cannot keep it).
        self.connection.settimeout(120)
        try:
            self.connection.recv(1)
        except OSError:
            pass
        self.close_connection = True

    def route_redirect(self, body):
        self.answer(302, b"", "text/plain", [("Location", "http://127.0.0.1:%d/atm" % self.server.server_port)])

    def route_big(self, body):
        size = 50 * 1024 * 1024
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        chunk = b" " * 65536
        try:
            for _ in range(size // len(chunk)):
                self.wfile.write(chunk)
        except OSError:
            pass  # the client stopped reading
        self.close_connection = True


    def route_bomb(self, body):
        # 50 MB of blanks in about 50 KB of gzip: only the decoded size shows it.
        payload = gzip.compress(b" " * (50 * 1024 * 1024), compresslevel=9)
        self.answer(200, payload, "text/xml; charset=utf-8", [("Content-Encoding", "gzip")])


class QuietWsgi(wsgiref.simple_server.WSGIRequestHandler):
    def log_message(self, *args):
        pass


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--workdir", required=True)
    ap.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    a = ap.parse_args()
    Plain.log_path = os.path.join(a.workdir, "requests.log")

    spyne_server = wsgiref.simple_server.make_server("127.0.0.1", 0, spyne_app(), handler_class=QuietWsgi)
    serve(spyne_server)
    print("spyne %d" % spyne_server.server_port)
    plain = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Plain)
    serve(plain)
    print("plain %d" % plain.server_port)
    if a.tls:
        tls = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Plain)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*a.tls)
        tls.socket = context.wrap_socket(tls.socket, server_side=True)
        serve(tls)
        print("tls %d" % tls.server_port)
    print("ready", flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    sys.exit(main())
