-- Schema VORNA: session handoff, system configuration, users and the
-- tables behind the server packages of the demo database.

-- Tables whose rows belong to one session, as the server's global temporary
-- tables do. The tables below only give their shape: every connection of the
-- embedded engine works on an empty table of its own with that definition,
-- so concurrent hosts never see each other's rows.
CREATE TABLE SESSION_PRIVATE_TABLES (
    TABLE_NAME  VARCHAR2(128) PRIMARY KEY
);
INSERT INTO SESSION_PRIVATE_TABLES (TABLE_NAME) VALUES ('VORNA_SESSION');
INSERT INTO SESSION_PRIVATE_TABLES (TABLE_NAME) VALUES ('CLAUSULA_IN');

-- Rows the host writes before it hands its session over ("*BDE*" + name);
-- private to the session.
CREATE TABLE VORNA_SESSION (
    NAME     VARCHAR2(100) NOT NULL,
    C_VALUE  VARCHAR2(2000),
    N_VALUE  NUMBER
);

-- One row of company-wide settings.
CREATE TABLE CONFIG_VORNA (
    NOME_INSTALACAO               VARCHAR2(60),
    VERSAO_BANCO                  VARCHAR2(20),
    CALCULO_FATURAMENTO           VARCHAR2(20),
    TABELA_PAUTA                  NUMBER,
    CASAS_DECIMAIS_PRECO          NUMBER,
    CASAS_DECIMAIS_PESO           NUMBER,
    UTILIZA_CONTABILIZACAO_ONLINE NUMBER,
    EMAIL_SUPORTE                 VARCHAR2(100),
    DATA_IMPLANTACAO              DATE,
    ULTIMA_ATUALIZACAO            DATETIME
);

-- Key/number pairs a program fills to pass a list of keys to a statement;
-- private to the session.
CREATE TABLE CLAUSULA_IN (
    CHAVE   NUMBER NOT NULL,
    NUMERO  NUMBER NOT NULL
);
CREATE INDEX CLAUSULA_IN_CHAVE ON CLAUSULA_IN (CHAVE, NUMERO);

CREATE TABLE USUARIO (
    LOGIN  VARCHAR2(30) PRIMARY KEY,
    NOME   VARCHAR2(60) NOT NULL,
    ATIVO  NUMBER DEFAULT 1 NOT NULL
);

-- Companies a database user may work with (VORNA.PERMISSAO_EMPRESA).
CREATE TABLE USUARIO_EMPRESA (
    LOGIN           VARCHAR2(30) NOT NULL,
    CODIGO_EMPRESA  NUMBER NOT NULL,
    PRIMARY KEY (LOGIN, CODIGO_EMPRESA)
);

-- Wording of raw error texts for the user (VORNA.PKG_ERRO.MENSAGEM_ERRO).
-- A row applies when its CODIGO_ERRO (if any) and its PADRAO_TEXTO (if any,
-- compared without regard to case) both occur in the raw text; the lowest
-- SEQUENCIA wins.
CREATE TABLE MENSAGEM_ERRO (
    SEQUENCIA     INTEGER PRIMARY KEY,
    CODIGO_ERRO   VARCHAR2(9),
    PADRAO_TEXTO  VARCHAR2(200),
    MENSAGEM      VARCHAR2(2000) NOT NULL
);

-- Password-protected database roles: salted SHA-256, never the password.
CREATE TABLE PAPEL_BANCO (
    PAPEL       VARCHAR2(30) PRIMARY KEY,
    SAL         VARCHAR2(64) NOT NULL,
    HASH_SENHA  VARCHAR2(64) NOT NULL
);
