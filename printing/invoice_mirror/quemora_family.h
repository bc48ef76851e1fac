#pragma once

#include <QString>

namespace vorna {

class TF_Espelho_Nota_Saida;

namespace mirror {

struct Position {
    int line = 0;
    int col = 0;
};

// The issuer block of the pre-printed forms that have one: company name
// (expanded), address with the invoice number (expanded) at column 148,
// city, CNPJ and state registration, one per line from `firstLine`, column 5.
void PrintIssuer(TF_Espelho_Nota_Saida& form, int firstLine);

// The invoice number, read as an integer, in "000000", expanded.
void PrintInvoiceNumber(TF_Espelho_Nota_Saida& form, Position at);

// Where the operation and customer fields go.
struct CustomerGrid {
    Position natureza; // description, characters 1-40, 17 cpi
    Position naturezaCodigo;
    Position nome, registro, emissao;
    Position endereco, bairro, cep, saida;
    Position cidade, fone, uf, inscricao;
};
void PrintCustomer(TF_Espelho_Nota_Saida& form, const CustomerGrid& grid);

// The carrier's two lines: name, freight type, plate (12 cpi), CNPJ;
// address, city, state, state registration.
struct CarrierGrid {
    Position razao, tipoFrete, placa, cgc;
    Position endereco, cidade, uf, inscricao;
};
void PrintCarrier(TF_Espelho_Nota_Saida& form, const CarrierGrid& grid);

// The page of the quemora family (quemora, vessopalta, tenio): one page per
// invoice, the same sections in the same order, in different places and
// with two kinds of body.
struct QuemoraFamilyPage {
    // Issuer block from line 4, or only the invoice number at `numero`.
    bool issuer = true;
    Position numero;
    CustomerGrid customer;

    int firstItemLine = 21;
    struct {
        int code, description, quantity, classification, situation, unit, billed, unitPrice, total, rate;
    } items{};
    // Quemora's body: rows without product are notes, column `billed` shows
    // the quantity or the weight by billing unit, a blank line follows the
    // observations of a short body and a freight sentence closes it. The
    // others print every row as a product with its weight.
    bool quemoraBody = true;
    int bodyObservationColumn = 9;

    // The totals' two lines; the body has room down to the line above the
    // first, and a longer body is printed anyway with a warning.
    int totalsLines[2] = {};
    int totalsColumns[5] = {};
    CarrierGrid carrier;
    // Volumes line: quantity, species, brand, gross and net weight.
    Position volumes[5];

    Position summaryTitle;
    // The fiscal price list: column titles on this line, its title on the
    // line above, four entries per column below.
    int priceListHeaderLine = 0;

    Position pedido, romaneio, vencimento, representante, motorista;
};

// The quemora page.
QuemoraFamilyPage QuemoraPage();

// Lays out the header query's current invoice on `page`.
void PrintQuemoraFamilyInvoice(TF_Espelho_Nota_Saida& form, const QuemoraFamilyPage& page);

} // namespace mirror
} // namespace vorna
