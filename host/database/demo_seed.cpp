/*
 * Fills a new demo database with rows built from fixed tables of companies, cuts, customers, loads
 * and invoices, expanded with draws from a seeded generator. TDemoSeed::run calls its steps in a
 * fixed order because later steps read state that earlier ones build: products_ from the product
 * step, and prices_ and firstTableOfCompany_ from the price-table step, which stock, lots and
 * invoice items filter on. Rows go in through prepared TNativeStatement inserts on one sqlite3
 * handle, each table named with its schema. Random values come from rnd_ in call order, so adding,
 * removing or reordering a draw changes every value drawn after it.
 */
#include "host/database/demo_seed.h"

#include "host/database/demo_database.h"
#include "host/database/demo_logo.h"
#include "host/database/native_statement.h"
#include "host/database/role_password.h"
#include "host/database/seed_random.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QMap>
#include <QVector>
#include <algorithm>
#include <vector>

namespace vorna::demo {

namespace {

// ---------------------------------------------------------------------------
// Fixed reference data

struct Company {
    // The code doubles as a position: seedCompanies picks the logo at logos[code - 1], so codes
    // must stay within 1 to 7 to match that array.
    int code;
    const char* name;
    const char* fantasy;
    const char* cnpjBase;  // eight digits; branch 0001
    const char* ie;
    const char* street;
    const char* number;
    const char* district;
    const char* city;
    // The state code drives the ICMS rate and the freight row of every invoice this company issues
    // (icmsRate, seedInvoices).
    const char* uf;
    const char* cep;
    const char* phone;
    const char* branch;    // line of business
};

// Each invoice's company code must be present here, since seedInvoices dereferences the pointer it
// looks up by code without a check.
const Company kCompanies[] = {
    {1, "Frigorífico Serra Azul Ltda", "SERRA AZUL", "82451937", "254.871.306",
     "Rodovia SC-283, Km 12", "s/n", "Distrito Industrial", "Chapecó", "SC", "89809-000",
     "(49) 3321-4400", "FRIG"},
    {2, "Distribuidora de Carnes Vale do Taquari S.A.", "VALE DO TAQUARI", "90317524",
     "093/0254178", "Avenida Benjamin Constant", "1870", "Centro", "Lajeado", "RS", "95900-000",
     "(51) 3714-2200", "DIST"},
    {3, "Sabor do Pantanal Alimentos Ltda", "SABOR PANTANEIRO", "17604382", "28.391.047-5",
     "Rua Joaquim Murtinho", "2455", "Vila Carvalho", "Campo Grande", "MS", "79005-320",
     "(67) 3382-9100", "SOAP"},
    {4, "Entreposto Paulista de Frios Ltda", "ENTREPOSTO PAULISTA", "45209816",
     "562.318.904.117", "Avenida Manoel Goulart", "3960", "Jardim Bongiovani",
     "Presidente Prudente", "SP", "19050-680", "(18) 3221-7700", "ATAC"},
    {5, "Casa de Carnes Cerrado Goiano Ltda", "CERRADO GOIANO", "63928150", "10.472.859-3",
     "Avenida Anhanguera", "5110", "Setor Central", "Goiânia", "GO", "74043-010",
     "(62) 3224-1800", "VAREJ"},
    {6, "Frigorífico Fronteira Oeste Ltda", "FRONTEIRA OESTE", "52718390", "90481273-05",
     "Rodovia BR-277, Km 590", "s/n", "Distrito Industrial", "Cascavel", "PR", "85818-560",
     "(45) 3220-6100", "FRIG"},
    {7, "Charqueada Pampa Sul Ltda", "PAMPA SUL", "64092157", "096/0317752",
     "Avenida Duque de Caxias", "2300", "Fragata", "Pelotas", "RS", "96030-001",
     "(53) 3225-4800", "DIST"},
};

struct Warehouse {
    int company;
    int code;
    const char* name;
    const char* kind;
    // Nonzero marks the warehouse active; seedStock and seedLots skip inactive ones, so warehouse
    // 9 gets no movements or lots.
    int active;
};

// Only warehouses in this array receive stock movements and lots, and those of company 5 are
// skipped as well, so warehouse 40 stays empty.
const Warehouse kWarehouses[] = {
    {1, 1, "Câmara Fria 01 - Resfriados", "CAMARA", 1},
    {1, 2, "Câmara 02 - Congelados", "CAMARA", 1},
    {1, 3, "Expedição Chapecó", "EXPEDICAO", 1},
    {1, 9, "Câmara Antiga (desativada)", "CAMARA", 0},
    {2, 10, "Depósito Central Lajeado", "DEPOSITO", 1},
    {2, 11, "CD Porto Alegre", "DEPOSITO", 1},
    {3, 20, "Câmara Principal Campo Grande", "CAMARA", 1},
    {3, 21, "Túnel de Congelamento", "TUNEL", 1},
    {4, 30, "Entreposto Presidente Prudente", "DEPOSITO", 1},
    {5, 40, "Loja Goiânia", "LOJA", 1},
};
// The warehouses of the companies added later: no stock is kept in them.
const Warehouse kLaterWarehouses[] = {
    {6, 50, "Câmara Cascavel", "CAMARA", 1},
    {7, 60, "Depósito Pelotas", "DEPOSITO", 1},
};

// Sales parameters: company, default warehouse, stock mode, print freight,
// base percentage, fiscal stamp, print IPI, default table, series, term.
struct Params {
    int company;
    int warehouse;
    const char* stockMode;
    int printFreight;
    double baseRate;
    int stamp;
    int ipi;
    int table;
    const char* series;
    int term;
};

// One row per company that invoices; company 5 has none. Each row's warehouse belongs to the same
// company in the warehouse arrays above.
const Params kParams[] = {
    {1, 1, "S", 0, 0, 0, 0, 1, "1", 28},
    {2, 10, "F", 1, 0, 0, 0, 1, "1", 21},
    {3, 20, "C", 0, 0, 0, 1, 1, "2", 30},
    {4, 30, "N", 1, 60, 1, 0, 1, "1", 14},
    // A base below zero: no tax block at all.
    {6, 50, "N", 1, -1, 0, 0, 1, "1", 28},
    // A base above zero without freight printing: no freight-service block.
    {7, 60, "N", 0, 40, 0, 0, 1, "1", 21},
};

struct PriceTable {
    // seq is the table's key everywhere else: in the prices_ keys, in kPautaTable and in the
    // special cases for seq 2 in seedPriceTables.
    int seq;
    int company;
    // The table's number within its company; it is only stored, and every lookup uses seq instead.
    int number;
    const char* description;
    // kind steers pricing: PR tables list only costly beef and get an end date, CX tables price
    // whole boxes, ES tables keep four decimals, and only UN tables can become a company's first
    // table.
    const char* kind;
    double factor;    // on the cut's base price
    int coverage;     // percent of the products listed
};

// Array order matters: the first UN table of each company becomes its firstTableOfCompany_ entry,
// and coverage draws are taken from rnd_ table by table in this order.
const PriceTable kPriceTables[] = {
    {1, 1, 1, "VAREJO SANTA CATARINA", "UN", 1.12, 85},
    {2, 1, 2, "ATACADO AÇOUGUES", "UN", 0.97, 75},
    {3, 1, 3, "PAUTA FISCAL ICMS SC", "PF", 1.30, 60},
    {4, 2, 1, "TABELA PADRÃO RS", "UN", 1.10, 80},
    {5, 2, 2, "REDES DE SUPERMERCADO", "UN", 0.99, 70},
    {6, 2, 5, "PROMOÇÃO CHURRASCO", "PR", 0.89, 15},
    {7, 3, 1, "TABELA PADRÃO MS", "UN", 1.08, 80},
    {8, 3, 4, "FOOD SERVICE", "UN", 1.02, 50},
    {9, 3, 8, "PREÇO POR CAIXA 20 KG", "CX", 19.5, 30},
    {10, 4, 1, "TABELA PADRÃO SP", "UN", 1.15, 80},
    {11, 4, 2, "AÇOUGUES E MERCEARIAS", "UN", 1.05, 60},
    {12, 4, 7, "ESCALONADA POR VOLUME", "ES", 0.95, 40},
};
// The tables of the companies added later, seeded with a generator of their
// own so that the rows above stay as they were.
const PriceTable kLaterPriceTables[] = {
    {13, 6, 1, "TABELA PADRÃO PR", "UN", 1.09, 80},
    {14, 7, 1, "TABELA PADRÃO PELOTAS", "UN", 1.07, 80},
};
// Must equal the seq of the PF table above; it is written to the configuration row, and
// kPautaItems invoices keep only products priced in that table.
constexpr int kPautaTable = 3;

struct Classification {
    // Products refer to classifications by this id; id 0 is never used here and marks the crate
    // credit product in ProductRow.
    int id;
    const char* code;
    const char* ncm;
    const char* description;
};

const Classification kClassifications[] = {
    {1, "A", "02013000", "Carnes bovinas desossadas, frescas ou refrigeradas"},
    {2, "B", "02023000", "Carnes bovinas desossadas, congeladas"},
    {3, "C", "02012090", "Outras peças não desossadas de bovinos, frescas"},
    {4, "D", "02061000", "Miudezas comestíveis de bovinos, frescas"},
    {5, "E", "02062990", "Outras miudezas comestíveis de bovinos, congeladas"},
    {6, "F", "02031900", "Outras carnes de suínos, frescas ou refrigeradas"},
    {7, "G", "02032900", "Outras carnes de suínos, congeladas"},
    {8, "H", "16010000", "Enchidos e produtos semelhantes, de carne"},
    {9, "I", "16024900", "Outras preparações e conservas de suínos"},
    {10, "J", "02101200", "Barrigas e peitos de suínos, salgados ou defumados"},
    {11, "K", "02071300", "Pedaços e miudezas de galos e galinhas, frescos"},
    {12, "L", "02071400", "Pedaços e miudezas de galos e galinhas, congelados"},
    {13, "M", "02071200", "Galos e galinhas não cortados em pedaços, congelados"},
    {14, "N", "02064900", "Outras miudezas comestíveis de suínos, congeladas"},
};

// A cut and how it is sold: base price per kg, classification when chilled
// and when frozen, brand family and average piece weight.
struct Cut {
    const char* name;
    const char* group;
    double price;
    // chilledClass and frozenClass are classification ids; the frozen flag of the pack chooses
    // which one a product gets.
    int chilledClass;
    int frozenClass;
    int brand;        // 0: no brand
    // Average piece weight: stored as PESO_MEDIO and used to turn a drawn weight into a piece
    // count when the pack has no fixed unit weight.
    double pieceKg;
};

// Each cut becomes one product per suitable pack in seedMaterialsAndProducts; the names also serve
// as prefixes by which a product's brand is found again.
const Cut kCuts[] = {
    {"PICANHA BOVINA", "BOVINO", 79.90, 1, 2, 2, 1.3},
    {"FILÉ MIGNON BOVINO", "BOVINO", 89.90, 1, 2, 2, 2.2},
    {"CONTRAFILÉ BOVINO", "BOVINO", 54.90, 1, 2, 1, 4.5},
    {"ALCATRA BOVINA", "BOVINO", 49.90, 1, 2, 1, 3.8},
    {"MAMINHA BOVINA", "BOVINO", 47.90, 1, 2, 1, 1.4},
    {"FRALDINHA BOVINA", "BOVINO", 44.90, 1, 2, 7, 1.2},
    {"CUPIM BOVINO", "BOVINO", 39.90, 1, 2, 7, 3.0},
    {"COSTELA BOVINA", "BOVINO", 29.90, 3, 2, 7, 6.5},
    {"ACÉM BOVINO", "BOVINO", 32.90, 1, 2, 5, 7.0},
    {"PALETA BOVINA", "BOVINO", 33.90, 1, 2, 5, 8.0},
    {"PATINHO BOVINO", "BOVINO", 42.90, 1, 2, 1, 4.2},
    {"COXÃO MOLE BOVINO", "BOVINO", 41.90, 1, 2, 1, 8.5},
    {"COXÃO DURO BOVINO", "BOVINO", 38.90, 1, 2, 5, 6.0},
    {"LAGARTO BOVINO", "BOVINO", 40.90, 1, 2, 5, 2.5},
    {"MÚSCULO BOVINO", "BOVINO", 29.90, 1, 2, 5, 3.5},
    {"PEITO BOVINO", "BOVINO", 27.90, 3, 2, 5, 5.0},
    {"MIOLO DA PALETA", "BOVINO", 36.90, 1, 2, 1, 2.8},
    {"CAPA DE FILÉ", "BOVINO", 34.90, 1, 2, 0, 2.0},
    {"ABA DE FILÉ", "BOVINO", 31.90, 1, 2, 0, 3.2},
    {"PONTA DE AGULHA", "BOVINO", 24.90, 3, 2, 5, 7.5},
    {"FÍGADO BOVINO", "MIUDOS", 16.90, 4, 5, 0, 5.0},
    {"LÍNGUA BOVINA", "MIUDOS", 28.90, 4, 5, 0, 1.5},
    {"RABO BOVINO", "MIUDOS", 24.90, 4, 5, 0, 1.8},
    {"BUCHO BOVINO", "MIUDOS", 14.90, 4, 5, 0, 4.0},
    {"CORAÇÃO BOVINO", "MIUDOS", 15.90, 4, 5, 0, 2.0},
    {"LOMBO SUÍNO", "SUINO", 24.90, 6, 7, 6, 3.0},
    {"PERNIL SUÍNO", "SUINO", 19.90, 6, 7, 6, 8.0},
    {"COSTELA SUÍNA", "SUINO", 22.90, 6, 7, 6, 2.5},
    {"BISTECA SUÍNA", "SUINO", 18.90, 6, 7, 6, 1.0},
    {"PALETA SUÍNA", "SUINO", 17.90, 6, 7, 6, 5.5},
    {"BARRIGA SUÍNA", "SUINO", 21.90, 6, 7, 6, 4.0},
    {"FILÉ MIGNON SUÍNO", "SUINO", 29.90, 6, 7, 6, 0.6},
    {"COPA LOMBO SUÍNA", "SUINO", 23.90, 6, 7, 6, 2.2},
    {"PANCETA SUÍNA", "SUINO", 26.90, 6, 7, 6, 2.0},
    {"PÉ SUÍNO", "SUINO", 8.90, 14, 14, 0, 0.5},
    {"ORELHA SUÍNA", "SUINO", 9.90, 14, 14, 0, 0.3},
    {"JOELHO SUÍNO", "SUINO", 11.90, 6, 7, 0, 1.2},
    {"LINGUIÇA TOSCANA", "EMBUTIDOS", 19.90, 8, 8, 8, 1.0},
    {"LINGUIÇA CALABRESA", "EMBUTIDOS", 24.90, 8, 8, 8, 2.5},
    {"LINGUIÇA DE FRANGO", "EMBUTIDOS", 16.90, 8, 8, 8, 1.0},
    {"LINGUIÇA MISTA", "EMBUTIDOS", 18.90, 8, 8, 8, 1.0},
    {"LINGUIÇA BLUMENAU", "EMBUTIDOS", 44.90, 8, 8, 8, 0.5},
    {"SALSICHA HOT DOG", "EMBUTIDOS", 12.90, 8, 8, 8, 3.0},
    {"MORTADELA TRADICIONAL", "EMBUTIDOS", 14.90, 8, 8, 8, 5.0},
    {"SALAME ITALIANO", "EMBUTIDOS", 69.90, 8, 8, 8, 0.4},
    {"PAIO", "EMBUTIDOS", 29.90, 8, 8, 8, 2.5},
    {"PRESUNTO COZIDO", "EMBUTIDOS", 34.90, 9, 9, 8, 3.5},
    {"APRESUNTADO", "EMBUTIDOS", 22.90, 9, 9, 8, 3.5},
    {"BACON EM MANTA", "EMBUTIDOS", 36.90, 10, 10, 8, 2.0},
    {"BACON EM CUBOS", "EMBUTIDOS", 39.90, 10, 10, 8, 1.0},
    {"PEITO DE FRANGO", "AVES", 17.90, 11, 12, 4, 1.0},
    {"COXA E SOBRECOXA", "AVES", 12.90, 11, 12, 4, 1.0},
    {"ASA DE FRANGO", "AVES", 14.90, 11, 12, 4, 1.0},
    {"COXINHA DA ASA", "AVES", 19.90, 11, 12, 4, 1.0},
    {"FILÉ DE PEITO DE FRANGO", "AVES", 21.90, 11, 12, 4, 1.0},
    {"CORAÇÃO DE FRANGO", "AVES", 29.90, 11, 12, 4, 1.0},
    {"FRANGO INTEIRO", "AVES", 10.90, 13, 13, 4, 2.3},
};

// How a cut is packed: description suffix, unit, frozen, kilograms a unit
// holds (0: sold by the piece's weight), price factor.
struct Pack {
    const char* suffix;
    const char* unit;
    bool frozen;
    double unitKg;
    // Multiplies the cut's base price; for a pack with unitKg above zero the result is still per
    // kilogram, and the price-table step multiplies it by unitKg.
    double factor;
};

// Offal skips the tray pack and poultry and sausages skip the chilled piece pack, so beef and pork
// cuts yield six products each and the other groups five.
const Pack kPacks[] = {
    {"RESFRIADO(A) PEÇA", "KG", false, 0, 1.00},
    {"RESFRIADO(A) A VÁCUO", "KG", false, 0, 1.04},
    {"CONGELADO(A) CX 20 KG", "CX", true, 20, 0.93},
    {"CONGELADO(A) PCT 1 KG", "PC", true, 1, 1.02},
    {"BANDEJA 500 G", "BD", false, 0.5, 1.10},
    {"CONGELADO(A) CX 10 KG", "CX", true, 10, 0.95},
};

// seedFiscal numbers these from 1 in array order, which is how Cut.brand refers to them.
const char* const kBrands[] = {
    "SERRA AZUL", "SERRA AZUL PREMIUM", "VALE DO TAQUARI", "SABOR PANTANEIRO",
    "BOI DE OURO", "SUÍNOS DO SUL", "CHURRASCO NOBRE", "FRIOS DA SERRA",
};

struct Customer {
    int code;
    const char* name;
    const char* fantasy;
    // J gets a drawn CNPJ and a nine-digit state registration, F a drawn CPF and ISENTO, and any
    // other kind a fixed fourteen-character document with no registration.
    char kind;  // J, F, E
    const char* street;
    const char* district;
    const char* cep;
    const char* city;
    // EX makes icmsRate return 0 for sales to this customer.
    const char* uf;
    const char* phone;
    // Both SUFRAMA fields may be null; the SUFRAMA discount row and the 6109 observation append
    // suframa to their text, so invoices with those use customers that have it.
    const char* suframa;
    const char* suframaValid;
    int serosa;
};

// Customers are looked up through a hash in seedInvoices, not by position, but every invoice's
// customer must exist here or in kLaterCustomers.
const Customer kCustomers[] = {
    {1, "Supermercado Bom Preço Ltda", "BOM PREÇO", 'J', "Rua Marechal Deodoro, 1140",
     "Centro", "89802-140", "Chapecó", "SC", "(49) 3322-1010", nullptr, nullptr, 0},
    {2, "Açougue e Mercearia Zanella Ltda", "AÇOUGUE ZANELLA", 'J', "Rua Victor Konder, 355",
     "Centro", "89820-000", "Xanxerê", "SC", "(49) 3433-2288", nullptr, nullptr, 0},
    {3, "Casa de Carnes Oeste Ltda", "CASA DE CARNES OESTE", 'J', "Rua Dr. Maruri, 802",
     "Centro", "89700-000", "Concórdia", "SC", "(49) 3442-5567", nullptr, nullptr, 0},
    {4, "Churrascaria Gaúcha de Joinville Ltda", "CHURRASCARIA GAÚCHA", 'J',
     "Rua Blumenau, 2210", "América", "89204-250", "Joinville", "SC", "(47) 3433-9090", nullptr,
     nullptr, 0},
    {5, "João Batista Kessler", "JOÃO KESSLER", 'F', "Linha São Roque, Km 4", "Interior",
     "89870-000", "Pinhalzinho", "SC", "(49) 99912-3344", nullptr, nullptr, 0},
    {6, "Comercial de Alimentos Amazonas Ltda", "AMAZONAS ALIMENTOS", 'J',
     "Avenida Torquato Tapajós, 7503", "Flores", "69058-830", "Manaus", "AM", "(92) 3651-4400",
     "200123456", "2027-12-31", 0},
    {7, "Distribuidora Rio Negro de Carnes Ltda", "RIO NEGRO CARNES", 'J',
     "Rua Belém, 1021", "Adrianópolis", "69057-060", "Manaus", "AM", "(92) 3232-7788",
     "200987654", "2024-12-31", 0},
    {8, "Açougue e Frigorífico Lajeadense Ltda", "AÇOUGUE LAJEADENSE", 'J',
     "Rua Júlio de Castilhos, 915", "Centro", "95900-014", "Lajeado", "RS", "(51) 3748-1122",
     nullptr, nullptr, 0},
    {9, "Supermercados Imigrante S.A.", "IMIGRANTE", 'J', "Rua Tiradentes, 480", "Centro",
     "95880-000", "Estrela", "RS", "(51) 3712-3030", nullptr, nullptr, 0},
    {10, "Mercado Santa Clara Ltda", "MERCADO SANTA CLARA", 'J', "Rua Marechal Floriano, 1377",
     "Centro", "96810-174", "Santa Cruz do Sul", "RS", "(51) 3711-4545", nullptr, nullptr, 0},
    {11, "Churrascaria Fogo de Chão Gaúcho Ltda", "FOGO DE CHÃO GAÚCHO", 'J',
     "Avenida Protásio Alves, 4122", "Petrópolis", "90410-006", "Porto Alegre", "RS",
     "(51) 3333-8080", nullptr, nullptr, 0},
    {12, "Maria Helena Schneider", "MARIA HELENA", 'F', "Rua Alberto Pasqualini, 77", "Languiru",
     "95890-000", "Teutônia", "RS", "(51) 99876-1200", nullptr, nullptr, 0},
    {13, "Carnicería La Pampa S.R.L.", "LA PAMPA", 'E', "Avenida Mariscal López, 3315",
     "Villa Morra", "1209", "Asunción", "EX", "+595 21 600 400", nullptr, nullptr, 0},
    {14, "Supermercado Pantaneiro Ltda", "PANTANEIRO", 'J', "Avenida Afonso Pena, 3850",
     "Centro", "79002-075", "Campo Grande", "MS", "(67) 3325-6060", nullptr, nullptr, 0},
    {15, "Açougue Boi Gordo Ltda", "BOI GORDO", 'J', "Rua Hayel Bon Faker, 2190", "Jardim América",
     "79824-030", "Dourados", "MS", "(67) 3421-3311", nullptr, nullptr, 1},
    {16, "Restaurante Sabor de Cuiabá Ltda", "SABOR DE CUIABÁ", 'J', "Avenida do CPA, 1500",
     "Centro Político", "78049-000", "Cuiabá", "MT", "(65) 3644-2100", nullptr, nullptr, 0},
    {17, "Hotel Fazenda Rio Verde Ltda", "HOTEL RIO VERDE", 'J', "Estrada Parque, Km 18",
     "Zona Rural", "79300-000", "Corumbá", "MS", "(67) 3231-9900", nullptr, nullptr, 1},
    {18, "Antônio Carlos Ferreira", "ANTÔNIO FERREIRA", 'F', "Rua Paranaíba, 644", "Centro",
     "79601-020", "Três Lagoas", "MS", "(67) 99231-4455", nullptr, nullptr, 0},
    {19, "Mercearia São Judas Tadeu Ltda", "SÃO JUDAS", 'J', "Rua Tenente Nicolau Maffei, 1822",
     "Vila Nova", "19010-020", "Presidente Prudente", "SP", "(18) 3903-1212", nullptr, nullptr,
     0},
    {20, "Supermercado Oeste Paulista Ltda", "OESTE PAULISTA", 'J', "Avenida Sampaio Vidal, 920",
     "Centro", "17500-021", "Marília", "SP", "(14) 3433-5050", nullptr, nullptr, 0},
    {21, "Casa de Carnes Paraná Ltda", "CARNES PARANÁ", 'J', "Avenida Higienópolis, 1730",
     "Guanabara", "86050-000", "Londrina", "PR", "(43) 3324-8181", nullptr, nullptr, 0},
    {22, "Churrascaria Tropeiro Mineiro Ltda", "TROPEIRO", 'J', "Avenida do Contorno, 6480",
     "Savassi", "30110-044", "Belo Horizonte", "MG", "(31) 3225-7474", nullptr, nullptr, 0},
    {23, "Atacadão de Frios Nordeste Ltda", "FRIOS NORDESTE", 'J',
     "Avenida Recife, 4700", "Estância", "50865-000", "Recife", "PE", "(81) 3471-2020", nullptr,
     nullptr, 0},
    {24, "Rede de Açougues Avenida Ltda", "AÇOUGUES AVENIDA", 'J', "Avenida Sete de Setembro, 3165",
     "Rebouças", "80230-010", "Curitiba", "PR", "(41) 3232-1515", nullptr, nullptr, 0},
};

// Customers added later: their documents are fixed (no random draw), so the
// rows seeded before them stay as they were. A null state is a registration
// left incomplete.
struct LaterCustomer {
    // Wraps a customer with fixed documents so that seeding it draws nothing from rnd_.
    Customer customer;
    const char* cnpjBase;
    const char* ie;
};

// Its null state reaches the CLIENTE row as NULL, and invoices to it take the issuer's state for
// their ICMS rates.
const LaterCustomer kLaterCustomers[] = {
    {{25, "Empório Sabor Caseiro Ltda", "SABOR CASEIRO", 'J', "Rua Fernando Machado, 410",
      "Centro", "89802-111", "Chapecó", nullptr, "(49) 3323-7070", nullptr, nullptr, 0},
     "31870452", "254119873"},
};

struct Person {
    int code;
    int company;
    const char* name;
    const char* role;
};

// Only the MOTORISTA rows get a driving licence number; these codes are what Load.driver refers
// to.
const Person kEmployees[] = {
    {101, 1, "Valdir Antônio Schmitt", "MOTORISTA"},
    {102, 1, "Jair Luiz Bortolotto", "MOTORISTA"},
    {103, 1, "Ademir Zanella", "MOTORISTA"},
    {104, 1, "Marlene de Fátima Gobbi", "FATURISTA"},
    {105, 1, "Rosângela Dalla Costa", "ANALISTA CONTÁBIL"},
    {201, 2, "Nelson Kieling", "MOTORISTA"},
    {202, 2, "Paulo Roberto Heck", "MOTORISTA"},
    {203, 2, "Cláudia Regina Diehl", "FATURISTA"},
    {301, 3, "Sebastião Arruda Campos", "MOTORISTA"},
    {302, 3, "Edivaldo Nunes da Silva", "MOTORISTA"},
    {303, 3, "Luana Ortiz Benites", "FATURISTA"},
    {401, 4, "José Carlos Bertoncini", "MOTORISTA"},
    {402, 4, "Patrícia Yamamoto", "FATURISTA"},
    {501, 5, "Wellington Rodrigues Alves", "AÇOUGUEIRO"},
};

struct Load {
    int seq;
    int company;
    const char* date;
    char kind;  // M marchant, D distribution, N other
    int driver; // 0: none recorded
    const char* plate;
    const char* route;
};

// seq is what Invoice.load refers to; the plate is copied into the header of each invoice on the
// load.
const Load kLoads[] = {
    {1, 1, "2025-06-02", 'D', 101, "QHX4C87", "ROTA OESTE CATARINENSE"},
    {2, 1, "2025-06-03", 'M', 102, "MLP2J15", "MARCHANTES CHAPECÓ"},
    {3, 1, "2025-06-04", 'N', 0, "QJA7E42", "RETIRA NO BALCÃO"},
    {4, 2, "2025-06-02", 'D', 201, "IYT5B33", "ROTA VALE DO TAQUARI"},
    {5, 2, "2025-06-05", 'N', 202, "JBC1D90", "EXPORTAÇÃO E INTERESTADUAL"},
    {6, 3, "2025-06-03", 'D', 301, "HSU8F61", "ROTA CAMPO GRANDE"},
    {7, 3, "2025-06-06", 'M', 302, "NRK3A27", "MARCHANTES MS"},
    {8, 4, "2025-06-04", 'D', 401, "FTR6G19", "ROTA ALTA PAULISTA"},
    {9, 2, "2025-06-09", 'D', 202, "IZQ9H04", "ROTA SERRA GAÚCHA"},
    {10, 1, "2025-06-09", 'D', 103, "QHY2K58", "ROTA INTERESTADUAL SUL/SUDESTE"},
};

// Representative codes are assigned from 1 in this order; Invoice.representative refers to them,
// with 0 for none.
const char* const kRepresentatives[][2] = {
    {"Cláudio Roberto Mattei", "MATTEI"},   {"Fernanda Lopes Brum", "FERNANDA"},
    {"Renato Pires Aguiar", "RENATO"},      {"Luciano Dal Molin", "DAL MOLIN"},
    {"Simone Takahashi", "SIMONE"},
};

struct Carrier {
    int code;
    const char* name;
    const char* cnpj;  // formatted; "." when the issuer carries its own goods
    const char* ie;    // null: none
    const char* street;
    const char* city;
    const char* uf;
};

// Carrier 5 stands for the issuer carrying its own goods; every 'M' invoice uses it, and so do
// some 'A' invoices.
const Carrier kCarriers[] = {
    {1, "Transportes Frigorificados Oeste Ltda", "07.512.884/0001-30", "255.402.117",
     "Rua Fernando Machado, 2870", "Chapecó", "SC"},
    {2, "Rodofrio Logística Ltda", "11.204.657/0001-09", "093/0318854",
     "Avenida Senador Alberto Pasqualini, 640", "Lajeado", "RS"},
    {3, "Expresso Pantanal Cargas Refrigeradas Ltda", "24.870.119/0001-62", "28.402.661-0",
     "Avenida Costa e Silva, 5120", "Campo Grande", "MS"},
    {4, "TransPaulista Frios Ltda", "33.651.029/0001-85", "562.104.338.110",
     "Rodovia Raposo Tavares, Km 572", "Presidente Prudente", "SP"},
    {5, "O MESMO", ".", "0", "", "", ""},
    // A self-employed carrier: no state registration.
    {6, "Ivo Becker Transportes", "047.318.529-06", nullptr, "Rua Bento Rosa, 1215", "Lajeado",
     "RS"},
};

// Columns: code, description and a 0/1 text that seedFiscal converts to the integer DESTACA_ICMS.
const char* const kOperations[][3] = {
    {"5101", "VENDA DE PRODUÇÃO DO ESTABELECIMENTO", "1"},
    {"5102", "VENDA DE MERCADORIA ADQUIRIDA DE TERCEIROS", "1"},
    {"5401", "VENDA DE PRODUÇÃO COM SUBSTITUIÇÃO TRIBUTÁRIA", "1"},
    {"5910", "REMESSA EM BONIFICAÇÃO, DOAÇÃO OU BRINDE", "1"},
    {"5949", "OUTRA SAÍDA DE MERCADORIA NÃO ESPECIFICADA", "0"},
    {"6101", "VENDA DE PRODUÇÃO DO ESTABELECIMENTO - INTERESTADUAL", "1"},
    {"6102", "VENDA DE MERCADORIA ADQUIRIDA - INTERESTADUAL", "1"},
    {"6109", "VENDA DE PRODUÇÃO À ZONA FRANCA DE MANAUS", "0"},
    {"7101", "VENDA DE PRODUÇÃO DO ESTABELECIMENTO - EXPORTAÇÃO", "0"},
};

// Invoices. Flags choose the rows and branches an invoice exercises.
enum InvoiceFlag {
    kSuframaNote = 1,    // a SUFRAMA discount row without product
    kLoadCharge = 2,     // the load's delivery charge row (type 3)
    kReturnNote = 4,     // a returned-crates row (type 2, no text)
    kRemarkNote = 8,     // a remark row with text
    kPautaItems = 16,    // every item listed in the fiscal price list
    kIpi = 32,           // IPI on sausages and ham
    kIcmsOnFreight = 64, // ICMS charged on the freight
    kManyClasses = 128,  // one item per tax classification
    kSubstitution = 256, // ICMS substitution
    kNoVolumes = 512,       // no volume count on the header
    kTwoLineRemark = 1024,  // a remark row whose text holds a line break (CR LF)
    kSeveralRates = 2048,   // items at 17/12 %, 7 % and exempt: one summary row each
    kLongObservation = 4096, // a fiscal observation of more than 300 characters
    kNoItemWeights = 8192,  // items without weight (the header's weight stands)
    kWideRemark = 16384,    // a remark row of 166 characters on one line
};

struct Invoice {
    int company;
    int number;
    // Origin 'A' invoices get due dates, order data and an exit date one day after issue; other
    // origins get none of these and leave on the issue date.
    char origin;
    // CFOP 6109, 7101 and 5949 make every item exempt; any other takes icmsRate between the
    // issuer's and the customer's states.
    const char* cfop;
    int customer;
    int representative;  // 0: none
    int carrier;
    int load;            // 0: none
    // Stored only when load is nonzero.
    int loadOrder;
    // Requested item count; chooseItems returns fewer when the company's first table prices fewer
    // products.
    int items;
    int freightType;     // 1 CIF, 2 FOB
    double freight;
    // promo and granted are percentages summed into one factor that reduces the taxable bases and
    // the product total.
    double promo;
    double granted;
    // Added to the invoice total and, together with the load charge, stored as
    // DESPESAS_ACESSORIAS.
    double expenses;
    // A bitwise OR of InvoiceFlag values.
    int flags;
    const char* kind;    // species of the volumes
    const char* bodyText;
    const char* remarks;
};

const char* const kLongBodyText =
    "ICMS DIFERIDO PARCIALMENTE CONFORME ART. 96 DO RICMS/SC. BASE DE CALCULO REDUZIDA "
    "CONFORME ANEXO 2, ART. 11. MERCADORIA TRANSPORTADA SOB REFRIGERACAO CONTROLADA DE 0 A 4 "
    "GRAUS. ENTREGA AGENDADA COM O SETOR DE RECEBIMENTO DO CLIENTE. CONFERIR LACRE DO "
    "VEICULO E TEMPERATURA DA CARGA NO ATO DO RECEBIMENTO; DIVERGENCIAS DEVEM SER ANOTADAS NO "
    "CANHOTO.";
const char* const kTwoLineBodyText =
    "PEDIDO COM ENTREGA PARCIAL.\r\nSALDO SERA FATURADO NA PROXIMA CARGA.";
const char* const kSifText = "PRODUTO DE ORIGEM ANIMAL INSPECIONADO - SIF 1234.";

// The position in this array, counted from 1, becomes SEQUENCIAL_NOTA_SAIDA and sets the
// issue-date offset; invoices draw from rnd_ in this order, so rows appended at the end leave
// earlier invoices unchanged while an insertion shifts every later one.
const Invoice kInvoices[] = {
    // Frigorífico Serra Azul (SC), stock by balance.
    {1, 1001, 'A', "5101", 1, 1, 1, 1, 1, 6, 1, 0, 0, 0, 0, 0, "CAIXAS", kSifText, nullptr},
    {1, 1002, 'A', "5101", 2, 1, 1, 1, 2, 4, 1, 0, 3.0, 1.5, 0, 0, "CAIXAS", nullptr, nullptr},
    {1, 1003, 'A', "6101", 21, 2, 1, 10, 1, 13, 1, 850.00, 0, 0, 0, kPautaItems, "CAIXAS",
     nullptr, nullptr},
    {1, 1004, 'A', "6109", 6, 2, 1, 10, 2, 5, 2, 0, 0, 0, 0, kSuframaNote, "CAIXAS", nullptr,
     nullptr},
    {1, 1005, 'A', "5101", 3, 1, 5, 2, 1, 8, 2, 0, 0, 0, 0, 0, "PEÇAS", kLongBodyText, nullptr},
    {1, 1006, 'M', "5910", 4, 0, 5, 0, 0, 3, 2, 0, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    {1, 1007, 'A', "5101", 5, 3, 1, 1, 3, 2, 1, 120.00, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    {1, 1008, 'A', "6101", 22, 2, 1, 10, 3, 7, 1, 640.00, 0, 0, 0, kRemarkNote, "CAIXAS",
     kTwoLineBodyText, nullptr},
    {1, 1009, 'M', "5949", 1, 0, 5, 0, 0, 2, 2, 0, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    {1, 1010, 'A', "6102", 24, 2, 1, 10, 4, 10, 2, 0, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    {1, 1011, 'A', "5101", 2, 1, 5, 3, 1, 4, 2, 0, 0, 0, 35.00, 0, "VOLUMES", nullptr, nullptr},
    {1, 1012, 'A', "6101", 23, 2, 1, 10, 5, 9, 1, 1250.00, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    // Distribuidora Vale do Taquari (RS), stock by open lots.
    {2, 5001, 'A', "5101", 8, 4, 2, 4, 1, 8, 1, 0, 0, 0, 0, kLoadCharge | kReturnNote, "CAIXAS",
     nullptr, nullptr},
    {2, 5002, 'A', "5101", 9, 4, 2, 4, 2, 6, 1, 0, 0, 0, 0, kLoadCharge, "CAIXAS", nullptr,
     nullptr},
    {2, 5003, 'A', "5101", 10, 4, 2, 4, 3, 5, 1, 0, 0, 0, 0, kLoadCharge, "CAIXAS", nullptr,
     nullptr},
    {2, 5004, 'A', "5101", 11, 4, 2, 9, 1, 20, 1, 300.00, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    {2, 5005, 'A', "5102", 9, 4, 2, 9, 2, 21, 1, 0, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    {2, 5006, 'A', "5101", 11, 4, 2, 9, 3, 40, 2, 0, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    {2, 5007, 'A', "7101", 13, 5, 2, 5, 1, 6, 2, 0, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    {2, 5008, 'A', "6109", 6, 5, 2, 5, 2, 5, 2, 0, 0, 0, 0, kSuframaNote, "CAIXAS", nullptr,
     nullptr},
    {2, 5009, 'A', "6101", 7, 5, 2, 5, 3, 4, 2, 0, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    {2, 5010, 'A', "5101", 12, 4, 2, 5, 4, 12, 1, 0, 0, 0, 0, kManyClasses, "CAIXAS", nullptr,
     nullptr},
    {2, 5011, 'M', "5949", 8, 0, 5, 0, 0, 3, 2, 0, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    // Sabor do Pantanal (MS), line of business SOAP, stock by lots, prints IPI.
    {3, 7001, 'A', "5101", 14, 3, 3, 6, 1, 5, 1, 0, 5.0, 0, 0, 0, "CAIXAS", nullptr,
     "PAGAMENTO VIA BOLETO BANCÁRIO"},
    {3, 7002, 'A', "5101", 15, 3, 3, 6, 2, 8, 1, 180.00, 0, 0, 0, kIcmsOnFreight, "CAIXAS",
     kSifText, nullptr},
    {3, 7003, 'A', "6101", 16, 3, 3, 6, 3, 12, 1, 420.00, 0, 0, 0, kIpi, "", nullptr, nullptr},
    {3, 7004, 'A', "5401", 14, 3, 3, 7, 1, 6, 2, 0, 0, 0, 0, kSubstitution, "CAIXAS", nullptr,
     nullptr},
    {3, 7005, 'M', "5949", 17, 0, 5, 0, 0, 3, 1, 95.00, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    {3, 7006, 'A', "5101", 18, 3, 3, 7, 2, 11, 2, 0, 2.5, 0, 0, kIpi, "CAIXAS", nullptr,
     "ENTREGAR NO PERÍODO DA MANHÃ"},
    {3, 7007, 'A', "6101", 19, 3, 3, 7, 3, 14, 1, 560.00, 4.0, 0, 0, kIcmsOnFreight, "CAIXAS",
     nullptr, nullptr},
    {3, 7008, 'A', "5101", 15, 3, 3, 6, 4, 10, 2, 0, 3.0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    // Entreposto Paulista (SP), no commercial stock, freight service block.
    {4, 9001, 'A', "5101", 19, 5, 4, 8, 1, 7, 1, 240.00, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    {4, 9002, 'A', "6101", 21, 5, 4, 8, 2, 6, 1, 380.00, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    {4, 9003, 'A', "5401", 20, 5, 4, 8, 3, 5, 2, 0, 0, 0, 0, kSubstitution, "CAIXAS", nullptr,
     nullptr},
    {4, 9004, 'M', "5102", 20, 0, 5, 0, 0, 4, 2, 0, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    {4, 9005, 'A', "6101", 22, 5, 4, 8, 4, 9, 1, 700.00, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    {4, 9006, 'A', "5101", 19, 5, 4, 8, 5, 3, 2, 0, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    // Added later, one branch of the layouts each (see the README).
    {1, 1013, 'A', "5101", 1, 1, 1, 1, 4, 4, 2, 310.00, 0, 0, 0, kNoVolumes, "CAIXAS", nullptr,
     nullptr},
    {1, 1014, 'A', "5101", 25, 1, 1, 1, 5, 3, 1, 0, 0, 0, 0, kTwoLineRemark, "CAIXAS", nullptr,
     nullptr},
    {1, 1015, 'A', "5101", 3, 1, 1, 1, 6, 6, 1, 0, 0, 0, 0, kSeveralRates, "CAIXAS", nullptr,
     nullptr},
    {1, 1016, 'M', "5102", 2, 0, 5, 0, 0, 3, 2, 0, 0, 0, 0, kRemarkNote | kReturnNote, "CAIXAS",
     nullptr, nullptr},
    {2, 5012, 'A', "5101", 10, 4, 6, 9, 4, 6, 2, 0, 0, 0, 0, kWideRemark, "CAIXAS", nullptr,
     nullptr},
    {3, 7009, 'A', "5101", 14, 3, 3, 6, 5, 10, 1, 0, 0, 0, 0, kLongObservation, "CAIXAS", nullptr,
     nullptr},
    {3, 7010, 'A', "5101", 18, 3, 3, 7, 4, 5, 1, 0, 0, 0, 0, kNoItemWeights, "CAIXAS", nullptr,
     nullptr},
    {6, 6001, 'A', "5101", 21, 2, 1, 0, 0, 4, 1, 150.00, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
    {7, 8001, 'A', "5101", 8, 4, 2, 0, 0, 5, 1, 260.00, 0, 0, 0, 0, "CAIXAS", nullptr, nullptr},
};

// ---------------------------------------------------------------------------
// Helpers

QString digitsWithCheck(QString digits, const std::vector<int>& weights1,
                        const std::vector<int>& weights2)
{
    // Appends two mod-11 check digits: each pass weights the digits so far, and the second pass
    // already includes the first check digit. A remainder below 2 gives 0, otherwise 11 minus it;
    // a sum of 105 leaves 6 and appends 5. digits must hold at least as many characters as each
    // weight list.
    for (const auto* weights : {&weights1, &weights2}) {
        int sum = 0;
        for (size_t i = 0; i < weights->size(); ++i)
            sum += digits.at(static_cast<qsizetype>(i)).digitValue() * (*weights)[i];
        const int rest = sum % 11;
        digits += QString::number(rest < 2 ? 0 : 11 - rest);
    }
    return digits;
}

QString cnpjDigits(const QString& base8)
{
    // Appends branch 0001 to the eight-digit base, giving the twelve digits the first weight list
    // covers; the result has fourteen.
    return digitsWithCheck(base8 + QStringLiteral("0001"), {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2},
                           {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
}

QString cpfDigits(const QString& base9)
{
    // Nine base digits become eleven with the two check digits.
    return digitsWithCheck(base9, {10, 9, 8, 7, 6, 5, 4, 3, 2}, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
}

QString formatCnpj(const QString& d)
{
    // Expects fourteen digits and groups them 2, 3, 3, 4 and 2, as in XX.XXX.XXX/XXXX-XX.
    return QStringLiteral("%1.%2.%3/%4-%5")
        .arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
}

QString randomDigits(TSeedRandom& rnd, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(u'0' + (i == 0 ? rnd.between(1, 9) : rnd.between(0, 9)));
    return s;
}

QString isoDate(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

bool southOrSoutheast(const QString& uf)
{
    // Built once on first call; membership decides the 7 % rate in icmsRate.
    static const QStringList ufs = {QStringLiteral("SC"), QStringLiteral("RS"),
                                    QStringLiteral("PR"), QStringLiteral("SP"),
                                    QStringLiteral("RJ"), QStringLiteral("MG")};
    return ufs.contains(uf);
}

// ICMS rate of an operation between two states.
double icmsRate(const QString& from, const QString& to)
{
    // Examples: to EX gives 0, SP to SP 18, SC to SC 17, SC to AM 7 because only SC is in the
    // south list, and MS to SP 12 because MS is not in it.
    if (to == QLatin1String("EX"))
        return 0;
    if (from == to)
        return from == QLatin1String("SP") ? 18 : 17;
    return southOrSoutheast(from) && !southOrSoutheast(to) ? 7 : 12;
}

struct ProductRow {
    // Equals the product's position in products_ plus one; chooseItems and seedInvoices read
    // products_.at(seq - 1) on that basis.
    int seq;
    int code;
    QString description;
    QString group;
    QString unit;
    double basePrice;
    double unitKg;     // kilograms in one unit (0 when sold by weight)
    double pieceKg;
    // 0 only for the crate credit, which every step uses to tell it apart from real products.
    int classification;
};

// ---------------------------------------------------------------------------

class TDemoSeed {
public:
    // The fixed seed makes the drawn values repeat from run to run as long as the order of draws
    // stays the same.
    TDemoSeed(sqlite3* db) : db_(db), rnd_(20250602) {}

    // The order is required: price tables need products_; stock, lots and invoices need prices_
    // and firstTableOfCompany_; and each step's rnd_ draws continue from those of the step before.
    void run(const QString& rolePassword)
    {
        seedSystem(rolePassword);
        seedCompanies();
        seedFiscal();
        seedMaterialsAndProducts();
        seedPriceTables();
        seedStock();
        seedLots();
        seedPeople();
        seedInvoices();
    }

private:
    void seedSystem(const QString& rolePassword);
    void seedCompanies();
    void seedFiscal();
    void seedMaterialsAndProducts();
    void seedPriceTables();
    template <std::size_t N>
    void seedPriceTables(const PriceTable (&tables)[N], TSeedRandom& rnd);
    void seedStock();
    void seedLots();
    void seedPeople();
    void seedInvoices();
    QVector<int> chooseItems(const Invoice& inv);

    sqlite3* db_;
    TSeedRandom rnd_;
    QVector<ProductRow> products_;
    // price of a product in a table: key table * 100000 + product
    QHash<qint64, double> prices_;
    // Seq of the first UN table per company; value() yields 0 for a company without one, whose
    // keys then match no price, so such a company gets no stock, lots or invoice items.
    QHash<int, int> firstTableOfCompany_;
};

// Writes the installation row, three users with their company grants, the error message table and
// the role's salted password hash.
void TDemoSeed::seedSystem(const QString& rolePassword)
{
    TNativeStatement config(db_, QStringLiteral(
        "INSERT INTO VORNA.CONFIG_VORNA (NOME_INSTALACAO, VERSAO_BANCO, CALCULO_FATURAMENTO, "
        "TABELA_PAUTA, CASAS_DECIMAIS_PRECO, CASAS_DECIMAIS_PESO, UTILIZA_CONTABILIZACAO_ONLINE, "
        "EMAIL_SUPORTE, DATA_IMPLANTACAO, ULTIMA_ATUALIZACAO) VALUES (?,?,?,?,?,?,?,?,?,?)"));
    // kPautaTable goes in as TABELA_PAUTA; the 4 and 3 are the decimal places for prices and
    // weights.
    config.exec({QStringLiteral("BASE DE DEMONSTRAÇÃO VORNA"), QStringLiteral("8.2.559"),
                 QStringLiteral("METODO_C"), kPautaTable, 4, 3, 1,
                 QStringLiteral("suporte@vorna.example"), QStringLiteral("2019-03-01"),
                 QStringLiteral("2025-06-01 22:15:00")});

    TNativeStatement user(db_, QStringLiteral(
        "INSERT INTO VORNA.USUARIO (LOGIN, NOME, ATIVO) VALUES (?,?,?)"));
    TNativeStatement grant(db_, QStringLiteral(
        "INSERT INTO VORNA.USUARIO_EMPRESA (LOGIN, CODIGO_EMPRESA) VALUES (?,?)"));
    // DEMO may see companies 1 to 4, GERENTE all seven and VENDEDOR 1 and 2; one USUARIO_EMPRESA
    // row is inserted per user and company.
    const struct {
        const char* login;
        const char* name;
        QVector<int> companies;
    } users[] = {
        {"DEMO", "Usuário de Demonstração", {1, 2, 3, 4}},
        {"GERENTE", "Gerente Comercial", {1, 2, 3, 4, 5, 6, 7}},
        {"VENDEDOR", "Vendedor Interno", {1, 2}},
    };
    for (const auto& u : users) {
        user.exec({QString::fromLatin1(u.login), QString::fromUtf8(u.name), 1});
        for (int c : u.companies)
            grant.exec({QString::fromLatin1(u.login), c});
    }

    TNativeStatement message(db_, QStringLiteral(
        "INSERT INTO VORNA.MENSAGEM_ERRO (SEQUENCIA, CODIGO_ERRO, PADRAO_TEXTO, MENSAGEM) "
        "VALUES (?,?,?,?)"));
    // Each row sets either an ORA code or a text pattern and leaves the other null; the insert
    // binds NULL for the missing one.
    const char* const messages[][3] = {
        {"ORA-00001", nullptr,
         "Registro já cadastrado. Já existe um registro com a mesma chave; verifique os dados "
         "informados."},
        {"ORA-01400", nullptr,
         "Campo obrigatório não informado. Preencha todos os campos obrigatórios e tente "
         "novamente."},
        {"ORA-02291", nullptr, "Registro relacionado não encontrado. Verifique os códigos informados."},
        {"ORA-02292", nullptr,
         "Este registro não pode ser excluído.\nEle está sendo utilizado em outros cadastros."},
        {"ORA-00942", nullptr,
         "Tabela ou visão do banco de dados não encontrada. Verifique com o suporte a "
         "atualização do sistema."},
        {"ORA-01017", nullptr, "Usuário ou senha do banco de dados inválidos."},
        {"ORA-01924", nullptr,
         "O papel de acesso ao banco de dados não foi concedido a este usuário. Procure o "
         "administrador do sistema."},
        {"ORA-01979", nullptr,
         "Senha do papel de acesso ao banco de dados inválida. Verifique a configuração do "
         "sistema."},
        {"ORA-12154", nullptr,
         "Não foi possível conectar ao servidor de banco de dados. Verifique a conexão de rede."},
        {"ORA-00054", nullptr,
         "Registro bloqueado por outro usuário. Aguarde alguns instantes e tente novamente."},
        {"ORA-01403", nullptr, "Nenhum registro encontrado."},
        {"ORA-01722", nullptr, "Número inválido. Verifique os valores numéricos informados."},
        {"ORA-01843", nullptr, "Data inválida. Verifique as datas informadas."},
        {nullptr, "no such table",
         "Tabela do banco de dados não encontrada. Verifique com o suporte a atualização do "
         "sistema."},
        {nullptr, "no such column",
         "Coluna do banco de dados não encontrada. Verifique com o suporte a atualização do "
         "sistema."},
        {nullptr, "UNIQUE constraint failed",
         "Registro já cadastrado. Já existe um registro com a mesma chave; verifique os dados "
         "informados."},
        {nullptr, "database is locked",
         "Banco de dados ocupado por outra operação. Aguarde alguns instantes e tente novamente."},
    };
    // Sequences run 10, 20, 30 and so on in array order.
    int sequence = 10;
    for (const auto& m : messages) {
        message.exec({sequence, m[0] ? QVariant(QString::fromLatin1(m[0])) : QVariant(),
                      m[1] ? QVariant(QString::fromLatin1(m[1])) : QVariant(),
                      QString::fromUtf8(m[2])});
        sequence += 10;
    }

    // Only the salt and the hash of salt and password are stored, under the name demoRoleName()
    // returns.
    const QString salt = newRolePasswordSalt();
    TNativeStatement role(db_, QStringLiteral(
        "INSERT INTO VORNA.PAPEL_BANCO (PAPEL, SAL, HASH_SENHA) VALUES (?,?,?)"));
    role.exec({demoRoleName(), salt, rolePasswordHash(salt, rolePassword)});
}

void TDemoSeed::seedCompanies()
{
    TNativeStatement company(db_, QStringLiteral(
        "INSERT INTO VORNA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, "
        "INSCRICAO_ESTADUAL, ENDERECO, NUMERO, BAIRRO, CIDADE, UF, CEP, TELEFONE, "
        "RAMO_ATIVIDADE, LOGOTIPO) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    // Indexed by company code minus one: companies 1 to 3 get drawn logos, two as BMP and one as
    // PNG, and companies 4 to 7 a NULL LOGOTIPO.
    const QVariant logos[] = {
        drawCompanyLogo(QColor(0x1f, 0x4e, 0x8c), QColor(0xc0, 0x39, 0x2b), "BMP"),
        drawCompanyLogo(QColor(0x2e, 0x7d, 0x32), QColor(0xf9, 0xa8, 0x25), "PNG"),
        drawCompanyLogo(QColor(0x8d, 0x4b, 0x1e), QColor(0x1b, 0x5e, 0x20), "BMP"),
        QVariant(),
        QVariant(),
        QVariant(),
        QVariant(),
    };
    for (const Company& c : kCompanies) {
        // The CNPJ is the base plus branch 0001 with computed check digits, then formatted with
        // its punctuation.
        company.exec({c.code, QString::fromUtf8(c.name), QString::fromUtf8(c.fantasy),
                      formatCnpj(cnpjDigits(QString::fromLatin1(c.cnpjBase))),
                      QString::fromLatin1(c.ie), QString::fromUtf8(c.street),
                      QString::fromLatin1(c.number), QString::fromUtf8(c.district),
                      QString::fromUtf8(c.city), QString::fromLatin1(c.uf),
                      QString::fromLatin1(c.cep), QString::fromLatin1(c.phone),
                      QString::fromLatin1(c.branch), logos[c.code - 1]});
    }

    TNativeStatement params(db_, QStringLiteral(
        "INSERT INTO VORNA_VEN.PARAMETROS (CODIGO_EMPRESA, ALMOXARIFADO_PADRAO, "
        "FORMA_ESTOQUE_COMERCIAL, IMPRIME_FRETE_NOTA, PERCENTUAL_BASE, UTILIZA_SELO_FISCAL, "
        "IMPRIME_IPI_NOTA, TABELA_PRECO_PADRAO, SERIE_NOTA, PRAZO_PADRAO) "
        "VALUES (?,?,?,?,?,?,?,?,?,?)"));
    for (const Params& p : kParams) {
        params.exec({p.company, p.warehouse, QString::fromLatin1(p.stockMode), p.printFreight,
                     p.baseRate, p.stamp, p.ipi, p.table, QString::fromLatin1(p.series), p.term});
    }

    TNativeStatement warehouse(db_, QStringLiteral(
        "INSERT INTO VORNA_MAT.ALMOXARIFADO (CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, NOME, TIPO, "
        "ATIVO) VALUES (?,?,?,?,?)"));
    // Both warehouse arrays share one insert, so companies 6 and 7 have warehouses even though no
    // stock is seeded into them.
    auto addWarehouse = [&warehouse](const Warehouse& w) {
        warehouse.exec({w.company, w.code, QString::fromUtf8(w.name), QString::fromLatin1(w.kind),
                        w.active});
    };
    for (const Warehouse& w : kWarehouses)
        addWarehouse(w);
    for (const Warehouse& w : kLaterWarehouses)
        addWarehouse(w);
}

void TDemoSeed::seedFiscal()
{
    TNativeStatement op(db_, QStringLiteral(
        "INSERT INTO VORNA_FIS.NATUREZA_OPERACAO (CODIGO_NATUREZA_OPERACAO, DESCRICAO, "
        "DESTACA_ICMS) VALUES (?,?,?)"));
    for (const auto& o : kOperations)
        op.exec({QString::fromLatin1(o[0]), QString::fromUtf8(o[1]), QString::fromLatin1(o[2]).toInt()});

    TNativeStatement cls(db_, QStringLiteral(
        "INSERT INTO VORNA_FIS.CLASSIFICACAO_FISCAL (ID_CLASSIFICACAO_FISCAL, "
        "CODIGO_CLASSIFICACAO, CODIGO_NCM, DESCRICAO) VALUES (?,?,?,?)"));
    for (const Classification& c : kClassifications) {
        cls.exec({c.id, QString::fromLatin1(c.code), QString::fromLatin1(c.ncm),
                  QString::fromUtf8(c.description)});
    }

    TNativeStatement brand(db_, QStringLiteral(
        "INSERT INTO VORNA_MAT.MARCA (CODIGO_MARCA, DESCRICAO) VALUES (?,?)"));
    // Codes 1 to 8 follow kBrands order, matching Cut.brand.
    int code = 1;
    for (const char* b : kBrands)
        brand.exec({code++, QString::fromUtf8(b)});

    TNativeStatement unit(db_, QStringLiteral(
        "INSERT INTO VORNA_MAT.UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES (?,?)"));
    // Every Pack unit (KG, CX, PC, BD) and the UN of the crate credit must appear here.
    const char* const units[][2] = {{"KG", "QUILOGRAMA"}, {"UN", "UNIDADE"}, {"CX", "CAIXA"},
                                    {"PC", "PACOTE"},     {"BD", "BANDEJA"}};
    for (const auto& u : units)
        unit.exec({QString::fromLatin1(u[0]), QString::fromLatin1(u[1])});
}

// Builds products_ in memory first, then inserts one MATERIAL and one PRODUTO row per product; the
// in-memory list stays for the later steps.
void TDemoSeed::seedMaterialsAndProducts()
{
    // Every cut in the packs that suit it, until there are 320 products;
    // the last product is the credit for returned crates (a negative price).
    for (const Cut& cut : kCuts) {
        const QString group = QString::fromLatin1(cut.group);
        for (const Pack& pack : kPacks) {
            const bool poultryOrSausage = group == QLatin1String("AVES")
                || group == QLatin1String("EMBUTIDOS");
            const QString unit = QString::fromLatin1(pack.unit);
            // Poultry and sausages are not sold as a chilled piece, so the first pack is skipped
            // for them.
            if (poultryOrSausage && unit == QLatin1String("KG") && !pack.frozen
                && QString::fromUtf8(pack.suffix).contains(QStringLiteral("PEÇA")))
                continue;
            // Offal has no tray pack.
            if (group == QLatin1String("MIUDOS") && unit == QLatin1String("BD"))
                continue;
            // Caps the generated products at 319, so together with the credit there are at most
            // 320.
            if (products_.size() >= 319)
                break;
            ProductRow p;
            p.seq = static_cast<int>(products_.size()) + 1;
            p.code = 1000 + p.seq;
            QString suffix = QString::fromUtf8(pack.suffix);
            const QString name = QString::fromUtf8(cut.name);
            // Gender comes from the first word: PICANHA ends in A, so its packs read RESFRIADA and
            // CONGELADA, while FILÉ keeps the masculine forms; the (A) marker is dropped either
            // way.
            const bool feminine = name.section(u' ', 0, 0).endsWith(u'A');
            suffix.replace(QStringLiteral("(A)"), QString());
            if (feminine)
                suffix.replace(QStringLiteral("RESFRIADO"), QStringLiteral("RESFRIADA"))
                    .replace(QStringLiteral("CONGELADO"), QStringLiteral("CONGELADA"));
            p.description = name + u' ' + suffix;
            p.group = group;
            p.unit = unit;
            // Example: PICANHA BOVINA in the 20 kg frozen box pack becomes PICANHA BOVINA
            // CONGELADA CX 20 KG at 79.90 × 0.93 = 74.307, stored as 74.31 per kilogram.
            p.basePrice = roundTo(cut.price * pack.factor, 2);
            p.unitKg = pack.unitKg;
            p.pieceKg = cut.pieceKg;
            // The frozen flag of the pack picks between the cut's two classification ids.
            p.classification = pack.frozen ? cut.frozenClass : cut.chilledClass;
            products_.append(p);
        }
    }
    // The crate credit takes the next seq with classification 0, no unit or piece weight and a
    // negative base price; its code is set once seq is known.
    ProductRow credit{static_cast<int>(products_.size()) + 1, 0,
                      QStringLiteral("CRÉDITO DEVOLUÇÃO DE CAIXA PLÁSTICA"),
                      QStringLiteral("EMBALAGENS"), QStringLiteral("UN"), -12.50, 0, 0, 0};
    credit.code = 1000 + credit.seq;
    products_.append(credit);

    TNativeStatement material(db_, QStringLiteral(
        "INSERT INTO VORNA_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA, "
        "TIPO_MATERIAL) VALUES (?,?,?,?)"));
    TNativeStatement product(db_, QStringLiteral(
        "INSERT INTO VORNA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, "
        "DESCRICAO_REDUZIDA, GRUPO, CODIGO_MARCA, CODIGO_UNIDADE_MEDIDA, CODIGO_MATERIAL, "
        "ID_CLASSIFICACAO_FISCAL, PESO_MEDIO, ATIVO) VALUES (?,?,?,?,?,?,?,?,?,?,?)"));
    for (const ProductRow& p : products_) {
        // Material codes are 50000 plus seq; seedStock writes its movements under the same codes.
        const int materialCode = 50000 + p.seq;
        const bool isCredit = p.classification == 0;
        material.exec({materialCode, p.description, p.unit,
                       isCredit ? QStringLiteral("EMBALAGEM") : QStringLiteral("PRODUTO ACABADO")});
        // Brands by family, with about one product in twelve unbranded.
        int brand = 0;
        // A product's brand is found again by matching a cut name plus a space at the start of its
        // description; the loop does not stop, so the last match is kept.
        for (const Cut& cut : kCuts) {
            if (p.description.startsWith(QString::fromUtf8(cut.name) + u' '))
                brand = cut.brand;
        }
        // Every twelfth seq loses its brand; of the rest, brand 1 on every fifth seq becomes brand
        // 3. Example: seq 15, a CONTRAFILÉ pack with brand 1, gets 3, while seq 60, a PALETA
        // BOVINA pack, gets none.
        if (brand != 0 && p.seq % 12 == 0)
            brand = 0;
        if (brand == 1 && p.seq % 5 == 0)
            brand = 3;  // the RS distributor's own label on part of the range
        // The short description is the first 30 characters; PESO_MEDIO is the unit weight when the
        // pack has one, otherwise the piece weight, so the credit stores 0.
        product.exec({p.seq, p.code, p.description, p.description.left(30), p.group,
                      brand ? QVariant(brand) : QVariant(), p.unit, materialCode,
                      isCredit ? QVariant() : QVariant(p.classification),
                      p.unitKg > 0 ? p.unitKg : p.pieceKg, 1});
    }
}

// The second group of tables draws from its own generator, so rnd_ reaches stock, lots, people and
// invoices with the same draws it would have without them.
void TDemoSeed::seedPriceTables()
{
    seedPriceTables(kPriceTables, rnd_);
    TSeedRandom later(20250610);
    seedPriceTables(kLaterPriceTables, later);
}

template <std::size_t N>
void TDemoSeed::seedPriceTables(const PriceTable (&tables)[N], TSeedRandom& rnd)
{
    TNativeStatement table(db_, QStringLiteral(
        "INSERT INTO VORNA_VEN.TABELA_PRECO (SEQUENCIAL_TABELA_PRECO, CODIGO_EMPRESA, "
        "NUMERO_TABELA, DESCRICAO, TIPO_PRECO, DATA_INICIO, DATA_FIM) VALUES (?,?,?,?,?,?,?)"));
    TNativeStatement item(db_, QStringLiteral(
        "INSERT INTO VORNA_VEN.ITEM_PRECO (SEQUENCIAL_TABELA_PRECO, SEQUENCIAL_PRODUTO, PRECO, "
        "DATA_ALTERACAO) VALUES (?,?,?,?)"));
    for (const PriceTable& t : tables) {
        const QString kind = QString::fromLatin1(t.kind);
        // Only PR tables get an end date; all tables start on the same day.
        table.exec({t.seq, t.company, t.number, QString::fromUtf8(t.description), kind,
                    QStringLiteral("2025-01-01"),
                    kind == QLatin1String("PR") ? QVariant(QStringLiteral("2025-06-30"))
                                                : QVariant()});
        // Because tables are visited in array order, companies 1, 2, 3, 4, 6 and 7 get tables 1,
        // 4, 7, 10, 13 and 14 as their first tables.
        if (kind == QLatin1String("UN") && !firstTableOfCompany_.contains(t.company))
            firstTableOfCompany_.insert(t.company, t.seq);
        for (const ProductRow& p : products_) {
            const bool isCredit = p.classification == 0;
            if (isCredit) {
                // The crate credit lives only in the wholesale table of the SC plant.
                if (t.seq == 2) {
                    item.exec({t.seq, p.seq, p.basePrice, QStringLiteral("2025-05-02")});
                    prices_.insert(qint64(t.seq) * 100000 + p.seq, p.basePrice);
                }
                continue;
            }
            // Barbecue means a beef product whose base price, after the pack factor, is above 40.
            const bool barbecue = p.group == QLatin1String("BOVINO") && p.basePrice > 40;
            // PR tables list exactly the barbecue products and consume no draw; every other kind
            // draws chance(coverage) once per product.
            const bool listed = kind == QLatin1String("PR") ? barbecue : rnd.chance(t.coverage);
            if (!listed)
                continue;
            // Products sold by weight are priced per kilogram as base × factor; for packs with a
            // unit weight, CX tables charge base × unitKg and the others base × unitKg × factor.
            // Example: the 74.31 picanha box in table 1 gives 74.31 × 20 × 1.12 = 1664.544 before
            // the jitter, and a weight-sold cut at 79.90 in the CX table gives 79.90 × 19.5 =
            // 1558.05.
            double price = p.basePrice * t.factor;
            if (kind == QLatin1String("CX") && p.unitKg > 0)
                price = p.basePrice * p.unitKg;
            else if (p.unitKg > 0)
                price = p.basePrice * p.unitKg * t.factor;
            // Wholesale and tiered tables carry four decimals.
            const int decimals = kind == QLatin1String("ES") || t.seq == 2 ? 4 : 2;
            // Each price is jittered by a drawn factor between 0.97 and 1.03 and rounded; the same
            // value goes to ITEM_PRECO and to prices_.
            price = roundTo(price * rnd.real(0.97, 1.03, 4), decimals);
            item.exec({t.seq, p.seq, price, QStringLiteral("2025-05-02")});
            prices_.insert(qint64(t.seq) * 100000 + p.seq, price);
        }
    }
}

// For each active warehouse outside company 5, each non-credit product priced in the company's
// first table that passes chance(55) gets one entry movement and up to two exits.
void TDemoSeed::seedStock()
{
    TNativeStatement movement(db_, QStringLiteral(
        "INSERT INTO VORNA_MAT.MOVIMENTO_ESTOQUE (CODIGO_EMPRESA, CODIGO_ALMOXARIFADO, "
        "CODIGO_MATERIAL, DATA_MOVIMENTO, TIPO_MOVIMENTO, PESO, QUANTIDADE, HISTORICO) "
        "VALUES (?,?,?,?,?,?,?,?)"));
    const QDate start(2025, 5, 2);
    for (const Warehouse& w : kWarehouses) {
        if (!w.active || w.company == 5)
            continue;
        const int table = firstTableOfCompany_.value(w.company);
        for (const ProductRow& p : products_) {
            if (!prices_.contains(qint64(table) * 100000 + p.seq) || p.classification == 0)
                continue;
            if (!rnd_.chance(55))
                continue;
            // Weight of one unit: the pack's fixed kilograms, or the cut's piece weight when the
            // product is sold by weight.
            const double perUnit = p.unitKg > 0 ? p.unitKg : p.pieceKg;
            int units = rnd_.between(10, 160);
            // Example: 40 units of 20 kg with a drawn factor of 1.01 give 808.000 kg.
            double weight = roundTo(units * perUnit * rnd_.real(0.95, 1.05, 3), 3);
            movement.exec({w.company, w.code, 50000 + p.seq,
                           isoDate(start.addDays(rnd_.between(0, 12))), QStringLiteral("E"),
                           weight, units, QStringLiteral("ENTRADA DE PRODUÇÃO")});
            const int exits = rnd_.between(0, 2);
            for (int i = 0; i < exits; ++i) {
                // An exit takes between 1 and units / 3 + 1 units; with 30 units that is 1 to 11.
                const int out = rnd_.between(1, units / 3 + 1);
                const double outWeight = roundTo(out * perUnit * rnd_.real(0.95, 1.05, 3), 3);
                // An exit whose weight would reach the remaining weight ends the exits, so the
                // balance stays above zero.
                if (outWeight >= weight)
                    break;
                movement.exec({w.company, w.code, 50000 + p.seq,
                               isoDate(start.addDays(rnd_.between(14, 28))), QStringLiteral("S"),
                               outWeight, out, QStringLiteral("SAÍDA POR FATURAMENTO")});
                // Later exits are bounded by what remains after this one.
                units -= out;
                weight -= outWeight;
            }
        }
    }
}

// For the same warehouses and priced products, each product passing chance(45) gets one to four
// lots, numbered by a counter that runs across all warehouses.
void TDemoSeed::seedLots()
{
    TNativeStatement lot(db_, QStringLiteral(
        "INSERT INTO VORNA_PCP.LOTE_ENTRADA (SEQUENCIAL_LOTE_ENTRADA, CODIGO_EMPRESA, "
        "CODIGO_ALMOXARIFADO, SEQUENCIAL_PRODUTO, NUMERO_LOTE, DATA_ENTRADA, DATA_VALIDADE, "
        "PESO, CANCELADO, EXPEDIDO) VALUES (?,?,?,?,?,?,?,?,?,?)"));
    int seq = 1;
    const QDate start(2025, 5, 5);
    for (const Warehouse& w : kWarehouses) {
        if (!w.active || w.company == 5)
            continue;
        const int table = firstTableOfCompany_.value(w.company);
        for (const ProductRow& p : products_) {
            if (!prices_.contains(qint64(table) * 100000 + p.seq) || p.classification == 0)
                continue;
            if (!rnd_.chance(45))
                continue;
            const int lots = rnd_.between(1, 4);
            for (int i = 0; i < lots; ++i) {
                const QDate entry = start.addDays(rnd_.between(0, 25));
                // A fixed-weight pack puts one unit's kilograms in a lot; a weight-sold product
                // draws 12 to 32 kg.
                const double perLot = p.unitKg > 0 ? p.unitKg : rnd_.real(12.0, 32.0, 3);
                // One draw from 1 to 100 sets the lot's state: 1 to 6 cancelled, 7 to 35 shipped,
                // above 35 neither.
                const int state = rnd_.between(1, 100);
                // The lot number joins the entry date as yyMMdd with seq padded to five digits, so
                // seq 42 ends in -00042; odd classification ids expire 30 days after entry, even
                // ones 365.
                lot.exec({seq, w.company, w.code, p.seq,
                          QStringLiteral("L%1-%2")
                              .arg(entry.toString(QStringLiteral("yyMMdd")))
                              .arg(seq, 5, 10, QLatin1Char('0')),
                          isoDate(entry), isoDate(entry.addDays(p.classification % 2 ? 30 : 365)),
                          roundTo(perLot * rnd_.real(0.97, 1.03, 3), 3), state <= 6 ? 1 : 0,
                          state > 6 && state <= 35 ? 1 : 0});
                ++seq;
            }
        }
    }
}

// Writes employees, representatives, carriers, customers and loads; employee and customer
// documents are drawn from rnd_ in array order.
void TDemoSeed::seedPeople()
{
    TNativeStatement employee(db_, QStringLiteral(
        "INSERT INTO VORNA_RH.FUNCIONARIO (CODIGO_FUNCIONARIO, CODIGO_EMPRESA, NOME, CPF, CARGO, "
        "CNH, DATA_ADMISSAO, ATIVO) VALUES (?,?,?,?,?,?,?,?)"));
    for (const Person& e : kEmployees) {
        const bool driver = QString::fromLatin1(e.role) == QLatin1String("MOTORISTA");
        // A nine-digit drawn base with its check digits makes the CPF; drivers also get an
        // eleven-digit drawn licence number, and admission falls up to 4000 days after a fixed
        // day.
        employee.exec({e.code, e.company, QString::fromUtf8(e.name),
                       cpfDigits(randomDigits(rnd_, 9)), QString::fromUtf8(e.role),
                       driver ? QVariant(randomDigits(rnd_, 11)) : QVariant(),
                       isoDate(QDate(2010, 1, 4).addDays(rnd_.between(0, 4000))), 1});
    }

    TNativeStatement rep(db_, QStringLiteral(
        "INSERT INTO VORNA_VEN.REPRESENTANTE (CODIGO_REPRESENTANTE, NOME, FANTASIA) VALUES (?,?,?)"));
    int code = 1;
    for (const auto& r : kRepresentatives)
        rep.exec({code++, QString::fromUtf8(r[0]), QString::fromUtf8(r[1])});

    TNativeStatement carrier(db_, QStringLiteral(
        "INSERT INTO VORNA_VEN.TRANSPORTADORA (CODIGO_TRANSPORTADORA, RAZAO_SOCIAL, CGC, "
        "INSCRICAO_ESTADUAL, ENDERECO, CIDADE, UF) VALUES (?,?,?,?,?,?,?)"));
    for (const Carrier& c : kCarriers) {
        carrier.exec({c.code, QString::fromUtf8(c.name), QString::fromLatin1(c.cnpj),
                      c.ie ? QVariant(QString::fromLatin1(c.ie)) : QVariant(), QString::fromUtf8(c.street),
                      QString::fromUtf8(c.city), QString::fromLatin1(c.uf)});
    }

    TNativeStatement customer(db_, QStringLiteral(
        "INSERT INTO VORNA_VEN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, NOME_FANTASIA, TIPO_PESSOA, "
        "CGC, INSCRICAO_ESTADUAL, ENDERECO, BAIRRO, CEP, CIDADE, UF, FONE, SUFRAMA, "
        "DATA_VALIDADE_SUFRAMA, CATEGORIA_SEROSA) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    for (const Customer& c : kCustomers) {
        QString document;
        QString ie;
        // Each J customer consumes 17 draws (eight for the CNPJ base, nine for the state
        // registration) and each F customer nine, so the order of this array fixes every later
        // document.
        if (c.kind == 'J') {
            document = cnpjDigits(randomDigits(rnd_, 8));
            ie = randomDigits(rnd_, 9);
        } else if (c.kind == 'F') {
            document = cpfDigits(randomDigits(rnd_, 9));
            ie = QStringLiteral("ISENTO");
        } else {
            // Foreign customers draw nothing; ie stays empty and is bound as NULL.
            document = QStringLiteral("00000000000000");
        }
        customer.exec({c.code, QString::fromUtf8(c.name), QString::fromUtf8(c.fantasy),
                       QString(QChar::fromLatin1(c.kind)), document,
                       ie.isEmpty() ? QVariant() : QVariant(ie), QString::fromUtf8(c.street),
                       QString::fromUtf8(c.district), QString::fromLatin1(c.cep),
                       QString::fromUtf8(c.city), QString::fromLatin1(c.uf),
                       QString::fromLatin1(c.phone),
                       c.suframa ? QVariant(QString::fromLatin1(c.suframa)) : QVariant(),
                       c.suframaValid ? QVariant(QString::fromLatin1(c.suframaValid)) : QVariant(),
                       c.serosa});
    }

    // No draws here: the documents are fixed and the state may be NULL.
    for (const LaterCustomer& later : kLaterCustomers) {
        const Customer& c = later.customer;
        customer.exec({c.code, QString::fromUtf8(c.name), QString::fromUtf8(c.fantasy),
                       QString(QChar::fromLatin1(c.kind)),
                       cnpjDigits(QString::fromLatin1(later.cnpjBase)),
                       QString::fromLatin1(later.ie), QString::fromUtf8(c.street),
                       QString::fromUtf8(c.district), QString::fromLatin1(c.cep),
                       QString::fromUtf8(c.city),
                       c.uf ? QVariant(QString::fromLatin1(c.uf)) : QVariant(),
                       QString::fromLatin1(c.phone), QVariant(), QVariant(), c.serosa});
    }

    TNativeStatement load(db_, QStringLiteral(
        "INSERT INTO VORNA_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_ROMANEIO, "
        "TIPO_ROMANEIO, CODIGO_MOTORISTA, PLACA_VEICULO, ROTA) VALUES (?,?,?,?,?,?,?)"));
    // Loads without a recorded driver bind NULL for CODIGO_MOTORISTA.
    for (const Load& l : kLoads) {
        load.exec({l.seq, l.company, QString::fromLatin1(l.date), QString(QChar::fromLatin1(l.kind)),
                   l.driver ? QVariant(l.driver) : QVariant(), QString::fromLatin1(l.plate),
                   QString::fromUtf8(l.route)});
    }
}

// Candidates are the non-credit products priced in the company's first table, in seq order,
// narrowed with kPautaItems to those also in the fiscal price list. kManyClasses first takes the
// first candidate of each classification, up to the item count; the rest are drawn at random until
// the count is met or the candidates run out. A company without a first table gets no items.
QVector<int> TDemoSeed::chooseItems(const Invoice& inv)
{
    const int table = firstTableOfCompany_.value(inv.company);
    QVector<int> candidates;
    for (const ProductRow& p : products_) {
        if (p.classification == 0 || !prices_.contains(qint64(table) * 100000 + p.seq))
            continue;
        if ((inv.flags & kPautaItems)
            && !prices_.contains(qint64(kPautaTable) * 100000 + p.seq))
            continue;
        candidates.append(p.seq);
    }
    QVector<int> chosen;
    if (inv.flags & kManyClasses) {
        // One product of each classification first, then any.
        QSet<int> classes;
        for (int seq : candidates) {
            const int cls = products_.at(seq - 1).classification;
            if (!classes.contains(cls) && chosen.size() < inv.items) {
                classes.insert(cls);
                chosen.append(seq);
            }
        }
    }
    // Duplicates are redrawn, and each extra draw shifts rnd_ for everything after; the size check
    // against candidates ends the loop when fewer products exist than requested.
    while (chosen.size() < inv.items && chosen.size() < candidates.size()) {
        const int seq = candidates.at(rnd_.between(0, static_cast<int>(candidates.size()) - 1));
        if (!chosen.contains(seq))
            chosen.append(seq);
    }
    return chosen;
}

// For each invoice in array order, writes its item rows, the note rows its flags ask for, one ICMS
// summary row per rate, the header with its totals, a freight row and the fiscal observations.
void TDemoSeed::seedInvoices()
{
    TNativeStatement header(db_, QStringLiteral(
        "INSERT INTO VORNA_VEN.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, "
        "SERIE, ORIGEM, CODIGO_NATUREZA_OPERACAO, CODIGO_CLIENTE, CODIGO_REPRESENTANTE, "
        "CODIGO_TRANSPORTADORA, SEQUENCIAL_ROMANEIO, ORDEM_CARREGAMENTO, DATA_EMISSAO, "
        "DATA_SAIDA, TIPO_FRETE, PLACA_VEICULO, SELO_FISCAL, DESCONTO_PROMOCIONAL, "
        "DESCONTO_CONCEDIDO, FRETE, CALCULA_ICMS_SOBRE_FRETE, BASE_ICMS, IMPOSTO_ICMS, "
        "BASE_ICMS_SUBSTITUICAO, IMPOSTO_ICMS_SUBSTITUICAO, TOTAL_PRODUTOS, DESPESAS_ACESSORIAS, "
        "VALOR_TOTAL_IPI, VALOR_TOTAL, QUANTIDADE_VOLUMES, ESPECIE_VOLUMES, MARCA, PESO_BRUTO, "
        "PESO_LIQUIDO, OBSERVACOES_CORPO, OBSERVACOES, DADOS_PEDIDO, DATAS_VENCIMENTO) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    TNativeStatement item(db_, QStringLiteral(
        "INSERT INTO VORNA_VEN.ITEM_SAIDA_PRODUTO (SEQUENCIAL_ITEM_SAIDA, SEQUENCIAL_NOTA_SAIDA, "
        "ORDEM, TIPO, SEQUENCIAL_PRODUTO, DESCRICAO, OBSERVACAO_CORPO, "
        "CODIGO_SITUACAO_TRIBUTARIA, CODIGO_UNIDADE_MEDIDA_FATURAM, QUANTIDADE, PESO_LIQUIDO, "
        "VALOR_UNITARIO, TOTAL_ITEM, ALIQUOTA_ICMS, ALIQUOTA_IPI, VALOR_IPI, DESCONTO_SUFRAMA) "
        "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    TNativeStatement observation(db_, QStringLiteral(
        "INSERT INTO VORNA_FIS.OBSERVACAO_NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, SEQUENCIA, "
        "OBSERVACAO) VALUES (?,?,?)"));
    TNativeStatement summary(db_, QStringLiteral(
        "INSERT INTO VORNA_FIS.RESUMO_ICMS_NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, "
        "CODIGO_NATUREZA_OPERACAO, ALIQUOTA, BASE_CALCULO, IMPOSTO_DEBITADO, OBSERVACAO) "
        "VALUES (?,?,?,?,?,?)"));
    TNativeStatement freightRow(db_, QStringLiteral(
        "INSERT INTO VORNA_VEN.FRETE_NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, TIPO_FRETE, UF_ORIGEM, "
        "UF_DESTINO, VALOR_FRETE, ALIQUOTA_ICMS) VALUES (?,?,?,?,?,?)"));

    // Pointers into the static arrays, looked up by code; every code an invoice names must be
    // present.
    QHash<int, const Company*> companies;
    for (const Company& c : kCompanies)
        companies.insert(c.code, &c);
    QHash<int, const Customer*> customers;
    for (const Customer& c : kCustomers)
        customers.insert(c.code, &c);
    for (const LaterCustomer& c : kLaterCustomers)
        customers.insert(c.customer.code, &c.customer);
    QHash<int, const Load*> loads;
    for (const Load& l : kLoads)
        loads.insert(l.seq, &l);

    // seq counts invoices from 1 in array order; itemSeq numbers item rows across all invoices.
    int seq = 0;
    int itemSeq = 0;
    for (const Invoice& inv : kInvoices) {
        ++seq;
        const Company& company = *companies.value(inv.company);
        const Customer& customer = *customers.value(inv.customer);
        const QString fromUf = QString::fromLatin1(company.uf);
        const QString toUf = QString::fromLatin1(customer.uf);
        // A customer without a state is billed as one of the issuer's.
        const QString rateUf = toUf.isEmpty() ? fromUf : toUf;
        const QString cfop = QString::fromLatin1(inv.cfop);
        const bool exempt = cfop == QLatin1String("6109") || cfop == QLatin1String("7101")
            || cfop == QLatin1String("5949");
        const double rate = exempt ? 0 : icmsRate(fromUf, rateUf);
        // The issue date moves (seq × 3) mod 12 days from a fixed start, so only by 0, 3, 6 or 9:
        // seq 1 gives 3, seq 4 gives 0.
        const QDate issued = QDate(2025, 6, 2).addDays((seq * 3) % 12);
        const int table = firstTableOfCompany_.value(inv.company);

        // Body rows.
        struct Line {
            double total;
            double rate;
        };
        QVector<Line> lines;
        double totalProducts = 0;
        double totalIpi = 0;
        double netWeight = 0;
        int volumes = 0;
        int order = 0;
        const QVector<int> chosen = chooseItems(inv);
        for (int productSeq : chosen) {
            const ProductRow& p = products_.at(productSeq - 1);
            // Mixed rates: every second item of three at the basic-food 7 %
            // (reduced base), every third exempt.
            const int position = order % 3;
            const double itemRate = (inv.flags & kSeveralRates) && position > 0
                ? (position == 1 ? 7.0 : 0.0) : rate;
            // chooseItems only returns products priced in this table, so the lookup finds a price.
            const double price = prices_.value(qint64(table) * 100000 + productSeq);
            int quantity;
            double weight;
            double total;
            QVariant billedUnit;
            // Fixed-unit packs draw a count of 2 to 60 units and bill it in the pack's unit: 10
            // boxes of 20 kg at 1600.00 weigh 200 kg and total 16000.00.
            if (p.unitKg > 0) {
                quantity = rnd_.between(2, 60);
                weight = roundTo(quantity * p.unitKg, 3);
                total = roundTo(quantity * price, 2);
                billedUnit = p.unit;
            } else {
                // Weight-sold products draw the weight and derive a piece count of at least 1,
                // leaving the billed unit NULL: 26 kg of a 1.3 kg cut is 20 pieces, priced per
                // kilogram.
                weight = rnd_.real(8.0, 380.0, 3);
                quantity = std::max(1, static_cast<int>(std::round(weight / p.pieceKg)));
                total = roundTo(weight * price, 2);
            }
            // IPI at 5 % applies only to the sausage group and only with kIpi; its amount is added
            // to the invoice total.
            const double ipiRate = (inv.flags & kIpi) && p.group == QLatin1String("EMBUTIDOS")
                ? 5.0 : 0.0;
            const double ipi = roundTo(total * ipiRate / 100, 2);
            // CST 010 with substitution, 041 for a zero invoice rate, otherwise 000; an item whose
            // mixed rate differs from the invoice rate gets 040 when exempt or 020 when reduced.
            QString cst = (inv.flags & kSubstitution) ? QStringLiteral("010")
                : rate == 0 ? QStringLiteral("041") : QStringLiteral("000");
            if (itemRate != rate)
                cst = itemRate == 0 ? QStringLiteral("040") : QStringLiteral("020");
            // kNoItemWeights writes 0 on the rows, but netWeight still sums the real weights, so
            // the header keeps them.
            const double itemWeight = (inv.flags & kNoItemWeights) ? 0.0 : weight;
            item.exec({++itemSeq, seq, ++order, 0, productSeq, QVariant(), QVariant(), cst,
                       billedUnit, quantity, itemWeight, price, total, itemRate, ipiRate, ipi, 0});
            lines.append({total, itemRate});
            totalProducts += total;
            totalIpi += ipi;
            netWeight += weight;
            // Volumes are the sum of the quantities; the header writes 0 instead when kNoVolumes
            // is set.
            volumes += quantity;
        }
        totalProducts = roundTo(totalProducts, 2);

        double suframaDiscount = 0;
        if (inv.flags & kSuframaNote) {
            // The SUFRAMA discount is 7 % of the product total, for example 700.00 on 10000.00,
            // and is subtracted from the invoice total.
            suframaDiscount = roundTo(totalProducts * 0.07, 2);
            item.exec({++itemSeq, seq, ++order, 1, QVariant(), QStringLiteral("DESCONTO SUFRAMA"),
                       QStringLiteral("DESCONTO DE 7% REF. ICMS - ZONA FRANCA DE MANAUS - SUFRAMA ")
                           + QString::fromLatin1(customer.suframa),
                       QVariant(), QVariant(), 0, 0, 0, 0, 0, 0, 0, suframaDiscount});
        }
        double charges = 0;
        if (inv.flags & kLoadCharge) {
            // A flat 85.00 that enters the invoice total and the accessory-expenses column.
            charges = 85.00;
            item.exec({++itemSeq, seq, ++order, 3, QVariant(),
                       QStringLiteral("TAXA DE ENTREGA - ROMANEIO %1").arg(inv.load), QVariant(),
                       QVariant(), QVariant(), 0, 0, 0, charges, 0, 0, 0, 0});
        }
        // Note rows of type 2 carry text only, with every amount zero.
        if (inv.flags & kReturnNote) {
            item.exec({++itemSeq, seq, ++order, 2, QVariant(),
                       QStringLiteral("DEVOLUÇÃO DE 12 CAIXAS PLÁSTICAS VAZIAS"), QVariant(),
                       QVariant(), QVariant(), 0, 0, 0, 0, 0, 0, 0, 0});
        }
        if (inv.flags & kRemarkNote) {
            item.exec({++itemSeq, seq, ++order, 2, QVariant(), QStringLiteral("OBSERVAÇÃO"),
                       QStringLiteral("MERCADORIA ACONDICIONADA EM CAIXAS PADRÃO SIF, "
                                      "PALETIZADA E FILMADA."),
                       QVariant(), QVariant(), 0, 0, 0, 0, 0, 0, 0, 0});
        }
        if (inv.flags & kTwoLineRemark) {
            item.exec({++itemSeq, seq, ++order, 2, QVariant(), QStringLiteral("OBSERVAÇÃO"),
                       QStringLiteral("SEGUEM 4 PALETES PBR RETORNÁVEIS.\r\n"
                                      "DEVOLVER OS PALETES NA PRÓXIMA ENTREGA."),
                       QVariant(), QVariant(), 0, 0, 0, 0, 0, 0, 0, 0});
        }
        if (inv.flags & kWideRemark) {
            item.exec({++itemSeq, seq, ++order, 2, QVariant(), QStringLiteral("OBSERVAÇÃO"),
                       QStringLiteral("ENTREGA NA DOCA 3 ENTRE 6H E 10H EM VEÍCULO "
                                      "REFRIGERADO A NO MÁXIMO 4 GRAUS; APRESENTAR ESTA NOTA, O "
                                      "ROMANEIO E O CERTIFICADO SANITÁRIO NA PORTARIA ANTES DA "
                                      "DESCARGA."),
                       QVariant(), QVariant(), 0, 0, 0, 0, 0, 0, 0, 0});
        }

        // Totals and ICMS.
        const double discountRate = inv.promo + inv.granted;
        // Example: promo 3 and granted 1.5 give 4.5 %, so a factor of 0.955 scales each line into
        // its rate's base.
        const double factor = 1.0 - discountRate / 100.0;
        const bool icmsOnFreight = (inv.flags & kIcmsOnFreight) != 0;
        // Ordered by rate ascending, so lastKey is the highest rate and the summary rows come out
        // lowest rate first.
        QMap<double, QPair<double, double>> byRate;  // rate -> base, tax
        for (const Line& l : lines) {
            auto& slot = byRate[l.rate];
            slot.first += l.total * factor;
            slot.second += l.total * factor * l.rate / 100.0;
        }
        // Freight is taxed at the rate between the two states, or 12 when that rate is 0; it
        // ignores the exempt CFOPs, so a 6109 sale from SC to AM still gets 7.
        const double freightRate = icmsRate(fromUf, rateUf) == 0 ? 12 : icmsRate(fromUf, rateUf);
        // With kIcmsOnFreight the whole freight joins the highest-rate bucket, taxed at
        // freightRate rather than the bucket's own rate; an invoice without lines skips this.
        if (icmsOnFreight && inv.freight > 0 && !byRate.isEmpty()) {
            auto& slot = byRate[byRate.lastKey()];
            slot.first += inv.freight;
            slot.second += inv.freight * freightRate / 100.0;
        }
        double base = 0;
        double tax = 0;
        // Zero-rate buckets still get a summary row but stay out of the header's base and tax.
        for (auto it = byRate.cbegin(); it != byRate.cend(); ++it) {
            if (it.key() > 0) {
                base += it.value().first;
                tax += it.value().second;
            }
            summary.exec({seq, cfop, it.key(), roundTo(it.value().first, 2),
                          roundTo(it.value().second, 2),
                          it.key() > 0 ? QStringLiteral("TRIBUTADA")
                                       : QStringLiteral("ISENTA / NÃO TRIBUTADA")});
        }
        double stBase = 0;
        double stTax = 0;
        if (inv.flags & kSubstitution) {
            // The substitution base is 130 % of the discounted product total; its tax is 17 % of
            // that base minus the invoice's own ICMS, floored at zero. Example: 1000.00 gives a
            // base of 1300.00, 221.00 at 17 %, less 170.00 own ICMS, leaving 51.00.
            stBase = roundTo(totalProducts * factor * 1.30, 2);
            stTax = roundTo(std::max(0.0, stBase * 0.17 - tax), 2);
        }
        // Only CIF (freightType 1) adds the freight to the total; FOB records it without charging
        // it.
        const double freightCharged = inv.freightType == 1 ? inv.freight : 0;
        // Example: 1000.00 of products at factor 0.955 with 120.00 CIF freight and nothing else
        // totals 1075.00.
        const double total = roundTo(totalProducts * factor + freightCharged + inv.expenses
                                         + charges + totalIpi + stTax - suframaDiscount,
                                     2);

        // NULL when the invoice has no load, which leaves the header's plate NULL.
        const Load* load = inv.load ? loads.value(inv.load) : nullptr;
        const QDate due1 = issued.addDays(28);
        // Origin 'A' gets two dd/MM/yyyy due dates, 28 and 42 days after issue, joined by a space.
        const QString dueDates = inv.origin == 'A'
            ? due1.toString(QStringLiteral("dd/MM/yyyy")) + u' '
                + due1.addDays(14).toString(QStringLiteral("dd/MM/yyyy"))
            : QString();
        const QString brand = QString::fromUtf8(company.fantasy);
        // Series 2 for company 3 and 1 for the rest; company 4 gets a stamp built from seq × 37 +
        // 1000; gross weight is 3.5 % above net; origin 'A' adds order data, seq 1 giving 48017 /
        // OC 7701.
        header.exec({seq, inv.company, inv.number,
                     inv.company == 3 ? QStringLiteral("2") : QStringLiteral("1"),
                     QString(QChar::fromLatin1(inv.origin)), cfop, inv.customer,
                     inv.representative ? QVariant(inv.representative) : QVariant(), inv.carrier,
                     inv.load ? QVariant(inv.load) : QVariant(),
                     inv.load ? QVariant(inv.loadOrder) : QVariant(), isoDate(issued),
                     isoDate(issued.addDays(inv.origin == 'A' ? 1 : 0)), inv.freightType,
                     load ? QVariant(QString::fromLatin1(load->plate)) : QVariant(),
                     inv.company == 4 ? QVariant(QStringLiteral("SF-2025-%1").arg(seq * 37 + 1000))
                                      : QVariant(),
                     inv.promo, inv.granted, inv.freight, icmsOnFreight ? 1 : 0,
                     roundTo(base, 2), roundTo(tax, 2), stBase, stTax, totalProducts,
                     inv.expenses + charges, roundTo(totalIpi, 2), total,
                     (inv.flags & kNoVolumes) ? 0 : volumes,
                     QString::fromUtf8(inv.kind), brand, roundTo(netWeight * 1.035, 3),
                     roundTo(netWeight, 3),
                     inv.bodyText ? QVariant(QString::fromUtf8(inv.bodyText)) : QVariant(),
                     inv.remarks ? QVariant(QString::fromUtf8(inv.remarks)) : QVariant(),
                     inv.origin == 'A'
                         ? QVariant(QStringLiteral("%1 / OC %2").arg(48000 + seq * 17).arg(7700 + seq))
                         : QVariant(),
                     dueDates.isEmpty() ? QVariant() : QVariant(dueDates)});

        // One freight row per invoice, with the destination NULL for a customer without a state.
        freightRow.exec({seq, inv.freightType, fromUf, toUf.isEmpty() ? QVariant() : QVariant(toUf),
                         inv.freight, freightRate});

        // Fiscal observations.
        int obs = 0;
        // The first observation states 18.5 % of the total with a decimal comma, so a total of
        // 1000.00 reads 185,00.
        observation.exec({seq, ++obs,
                          QStringLiteral("Valor aproximado dos tributos: R$ %1 (%2%) - Fonte: IBPT.")
                              .arg(QString::number(roundTo(total * 0.185, 2), 'f', 2)
                                       .replace(u'.', u','),
                                   QStringLiteral("18,50"))});
        if (exempt && cfop == QLatin1String("6109")) {
            observation.exec({seq, ++obs,
                              QStringLiteral("Isenção do ICMS conforme Convênio ICMS 65/88 - "
                                             "remessa para a Zona Franca de Manaus.\nSUFRAMA: ")
                                  + QString::fromLatin1(customer.suframa)});
        }
        if (cfop == QLatin1String("7101")) {
            observation.exec({seq, ++obs,
                              QStringLiteral("Não incidência do ICMS na exportação conforme art. "
                                             "3º, II, da Lei Complementar 87/96. Registro de "
                                             "exportação vinculado ao despacho aduaneiro "
                                             "realizado no porto seco de Foz do Iguaçu/PR; "
                                             "mercadoria acompanhada de certificado sanitário "
                                             "internacional emitido pelo MAPA.")});
        }
        if (inv.flags & kLongObservation) {
            observation.exec({seq, ++obs,
                              QStringLiteral("Produto de origem animal registrado no Serviço de "
                                             "Inspeção Federal. Conservar resfriado entre 0 e 4 "
                                             "graus ou congelado a -18 graus ou menos; após "
                                             "descongelado não congelar novamente. Transporte em "
                                             "veículo isotérmico com registro contínuo de "
                                             "temperatura, cujo relatório acompanha a carga e deve "
                                             "ser conferido e assinado pelo recebedor no ato da "
                                             "entrega, junto com o lacre do baú.")});
        }
        if (inv.flags & kSubstitution) {
            observation.exec({seq, ++obs,
                              QStringLiteral("ICMS retido por substituição tributária conforme "
                                             "protocolo vigente.")});
        }
    }
}

} // namespace

// Runs every seeding step in order on the given handle; the role password is stored only as a
// salted hash.
void seedDemoDatabase(sqlite3* db, const QString& rolePassword)
{
    TDemoSeed(db).run(rolePassword);
}

// Returns the legal name of company 4 in upper case, or an empty string when no company has that
// code.
QString demoSolmeraLegalName()
{
    for (const Company& c : kCompanies)
        if (c.code == 4)
            return QString::fromUtf8(c.name).toUpper();
    return QString();
}

} // namespace vorna::demo
