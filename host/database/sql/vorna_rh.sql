-- Schema VORNA_RH: employees (drivers of the loads among them).

CREATE TABLE FUNCIONARIO (
    CODIGO_FUNCIONARIO  NUMBER PRIMARY KEY,
    CODIGO_EMPRESA      NUMBER NOT NULL,
    NOME                VARCHAR2(60) NOT NULL,
    CPF                 VARCHAR2(11),
    CARGO               VARCHAR2(30),
    CNH                 VARCHAR2(11),
    DATA_ADMISSAO       DATE,
    ATIVO               NUMBER DEFAULT 1 NOT NULL
);
