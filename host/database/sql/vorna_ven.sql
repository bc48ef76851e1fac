-- Schema VORNA_VEN: sales parameters, products, price tables, customers,
-- carriers, loads and outgoing invoices.

CREATE TABLE PARAMETROS (
    CODIGO_EMPRESA           NUMBER PRIMARY KEY,
    ALMOXARIFADO_PADRAO      NUMBER,
    FORMA_ESTOQUE_COMERCIAL  CHAR(1),   -- S stock balance, F/C open entry lots, N none
    IMPRIME_FRETE_NOTA       NUMBER DEFAULT 0,
    PERCENTUAL_BASE          NUMBER DEFAULT 0,
    UTILIZA_SELO_FISCAL      NUMBER DEFAULT 0,
    IMPRIME_IPI_NOTA         NUMBER DEFAULT 0,
    TABELA_PRECO_PADRAO      NUMBER,
    SERIE_NOTA               VARCHAR2(3),
    PRAZO_PADRAO             NUMBER
);

CREATE TABLE PRODUTO (
    SEQUENCIAL_PRODUTO       NUMBER PRIMARY KEY,
    CODIGO_PRODUTO           NUMBER NOT NULL UNIQUE,
    DESCRICAO                VARCHAR2(60) NOT NULL,
    DESCRICAO_REDUZIDA       VARCHAR2(30),
    GRUPO                    VARCHAR2(20),
    CODIGO_MARCA             NUMBER,
    CODIGO_UNIDADE_MEDIDA    VARCHAR2(3) NOT NULL,
    CODIGO_MATERIAL          NUMBER,
    ID_CLASSIFICACAO_FISCAL  NUMBER,
    PESO_MEDIO               NUMBER,
    ATIVO                    NUMBER DEFAULT 1 NOT NULL
);

CREATE TABLE TABELA_PRECO (
    SEQUENCIAL_TABELA_PRECO  NUMBER PRIMARY KEY,
    CODIGO_EMPRESA           NUMBER NOT NULL,
    NUMERO_TABELA            NUMBER NOT NULL,
    DESCRICAO                VARCHAR2(40) NOT NULL,
    TIPO_PRECO               CHAR(2) NOT NULL,  -- UN unit price; PF fiscal list, PR promotion, CX per box, ES tiered
    DATA_INICIO              DATE,
    DATA_FIM                 DATE
);
CREATE UNIQUE INDEX TABELA_PRECO_NUMERO ON TABELA_PRECO (CODIGO_EMPRESA, NUMERO_TABELA);

CREATE TABLE ITEM_PRECO (
    SEQUENCIAL_TABELA_PRECO  NUMBER NOT NULL,
    SEQUENCIAL_PRODUTO       NUMBER NOT NULL,
    PRECO                    NUMBER NOT NULL,
    DATA_ALTERACAO           DATE
);
-- The price too, so a table's price of a product is read from the index.
CREATE INDEX ITEM_PRECO_TABELA ON ITEM_PRECO (SEQUENCIAL_TABELA_PRECO, SEQUENCIAL_PRODUTO, PRECO);

CREATE TABLE CLIENTE (
    CODIGO_CLIENTE          NUMBER PRIMARY KEY,
    RAZAO_SOCIAL            VARCHAR2(60) NOT NULL,
    NOME_FANTASIA           VARCHAR2(40),
    TIPO_PESSOA             CHAR(1) NOT NULL,  -- J company, F individual, E foreign
    CGC                     VARCHAR2(14),      -- CNPJ or CPF digits
    INSCRICAO_ESTADUAL      VARCHAR2(20),
    ENDERECO                VARCHAR2(60),
    BAIRRO                  VARCHAR2(40),
    CEP                     VARCHAR2(9),
    CIDADE                  VARCHAR2(40),
    UF                      CHAR(2),
    FONE                    VARCHAR2(20),
    SUFRAMA                 VARCHAR2(12),
    DATA_VALIDADE_SUFRAMA   DATE,
    CATEGORIA_SEROSA        NUMBER DEFAULT 0
);

CREATE TABLE REPRESENTANTE (
    CODIGO_REPRESENTANTE  NUMBER PRIMARY KEY,
    NOME                  VARCHAR2(60) NOT NULL,
    FANTASIA              VARCHAR2(30)
);

CREATE TABLE TRANSPORTADORA (
    CODIGO_TRANSPORTADORA  NUMBER PRIMARY KEY,
    RAZAO_SOCIAL           VARCHAR2(60) NOT NULL,
    CGC                    VARCHAR2(18),
    INSCRICAO_ESTADUAL     VARCHAR2(20),
    ENDERECO               VARCHAR2(60),
    CIDADE                 VARCHAR2(40),
    UF                     CHAR(2)
);

-- Loads: M sales to butchers (marchant), D distribution routes, N others.
CREATE TABLE ROMANEIO (
    SEQUENCIAL_ROMANEIO  NUMBER PRIMARY KEY,
    CODIGO_EMPRESA       NUMBER NOT NULL,
    DATA_ROMANEIO        DATE,
    TIPO_ROMANEIO        CHAR(1) NOT NULL,
    CODIGO_MOTORISTA     NUMBER,
    PLACA_VEICULO        VARCHAR2(8),
    ROTA                 VARCHAR2(40)
);

CREATE TABLE NOTA_SAIDA (
    SEQUENCIAL_NOTA_SAIDA      NUMBER PRIMARY KEY,
    CODIGO_EMPRESA             NUMBER NOT NULL,
    NOTA_SAIDA                 NUMBER NOT NULL,
    SERIE                      VARCHAR2(3),
    ORIGEM                     CHAR(1) NOT NULL,  -- A billed from orders, M keyed in
    CODIGO_NATUREZA_OPERACAO   VARCHAR2(10) NOT NULL,
    CODIGO_CLIENTE             NUMBER NOT NULL,
    CODIGO_REPRESENTANTE       NUMBER,
    CODIGO_TRANSPORTADORA      NUMBER,
    SEQUENCIAL_ROMANEIO        NUMBER,
    ORDEM_CARREGAMENTO         NUMBER,
    DATA_EMISSAO               DATE NOT NULL,
    DATA_SAIDA                 DATE,
    TIPO_FRETE                 NUMBER,            -- 1 CIF, 2 FOB
    PLACA_VEICULO              VARCHAR2(8),
    SELO_FISCAL                VARCHAR2(20),
    DESCONTO_PROMOCIONAL       NUMBER DEFAULT 0,
    DESCONTO_CONCEDIDO         NUMBER DEFAULT 0,
    FRETE                      NUMBER DEFAULT 0,
    CALCULA_ICMS_SOBRE_FRETE   NUMBER DEFAULT 0,
    BASE_ICMS                  NUMBER,
    IMPOSTO_ICMS               NUMBER,
    BASE_ICMS_SUBSTITUICAO     NUMBER,
    IMPOSTO_ICMS_SUBSTITUICAO  NUMBER,
    TOTAL_PRODUTOS             NUMBER,
    DESPESAS_ACESSORIAS        NUMBER,
    VALOR_TOTAL_IPI            NUMBER,
    VALOR_TOTAL                NUMBER,
    QUANTIDADE_VOLUMES         NUMBER,
    ESPECIE_VOLUMES            VARCHAR2(20),
    MARCA                      VARCHAR2(20),
    PESO_BRUTO                 NUMBER,
    PESO_LIQUIDO               NUMBER,
    OBSERVACOES_CORPO          VARCHAR2(420),
    OBSERVACOES                VARCHAR2(200),
    DADOS_PEDIDO               VARCHAR2(60),
    DATAS_VENCIMENTO           VARCHAR2(100)
);
CREATE UNIQUE INDEX NOTA_SAIDA_NUMERO ON NOTA_SAIDA (CODIGO_EMPRESA, SERIE, NOTA_SAIDA);

-- Body rows of an outgoing invoice. TIPO 0 is a product; the other rows
-- carry no product: 1 SUFRAMA discount, 2 remarks and returns, 3 charges of
-- the load (printed on the load's first invoice only).
CREATE TABLE ITEM_SAIDA_PRODUTO (
    SEQUENCIAL_ITEM_SAIDA          NUMBER PRIMARY KEY,
    SEQUENCIAL_NOTA_SAIDA          NUMBER NOT NULL,
    ORDEM                          NUMBER NOT NULL,
    TIPO                           NUMBER DEFAULT 0 NOT NULL,
    SEQUENCIAL_PRODUTO             NUMBER,
    DESCRICAO                      VARCHAR2(60),
    OBSERVACAO_CORPO               VARCHAR2(200),
    CODIGO_SITUACAO_TRIBUTARIA     VARCHAR2(3),
    CODIGO_UNIDADE_MEDIDA_FATURAM  VARCHAR2(3),   -- null: billed by weight
    QUANTIDADE                     NUMBER DEFAULT 0,
    PESO_LIQUIDO                   NUMBER DEFAULT 0,
    VALOR_UNITARIO                 NUMBER DEFAULT 0,
    TOTAL_ITEM                     NUMBER DEFAULT 0,
    ALIQUOTA_ICMS                  NUMBER DEFAULT 0,
    ALIQUOTA_IPI                   NUMBER DEFAULT 0,
    VALOR_IPI                      NUMBER DEFAULT 0,
    DESCONTO_SUFRAMA               NUMBER DEFAULT 0
);
CREATE INDEX ITEM_SAIDA_NOTA ON ITEM_SAIDA_PRODUTO (SEQUENCIAL_NOTA_SAIDA, ORDEM);

-- Freight price of an invoice.
CREATE TABLE FRETE_NOTA_SAIDA (
    SEQUENCIAL_NOTA_SAIDA  NUMBER NOT NULL,
    TIPO_FRETE             NUMBER NOT NULL,
    UF_ORIGEM              CHAR(2),
    UF_DESTINO             CHAR(2),
    VALOR_FRETE            NUMBER,
    ALIQUOTA_ICMS          NUMBER
);
