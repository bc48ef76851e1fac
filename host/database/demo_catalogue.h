#pragma once

#include <QStringList>

struct sqlite3;

namespace vorna::demo {

// A large catalogue added on top of the demo data, for a user who wants to
// see the price tables report at scale and for the report's benchmark.
//
// Every catalogue product belongs to company 1 and is priced in some of the
// seven unit-price ('UN') tables 101 to 107 of that company (each table
// lists most products; every product is in at least one of them; a few
// credits have negative prices and a few whole lots large ones). Products,
// their materials and the company's stock movements (warehouses 1 to 3) are
// generated from a seed of their own, after the demo's seed, so the demo's
// own rows stay exactly as they are and a catalogue of the same size is the
// same on every run.
//
// Keys: product key and code 100000 + n (n from 1), material 1000000 + n;
// the tables' keys are their numbers.
struct CatalogueLayout {
    static constexpr int kCompany = 1;
    static constexpr int kFirstTable = 101;
    static constexpr int kTables = 7;
    static constexpr int kFirstProduct = 100001;
    static constexpr int kFirstMaterial = 1000001;
};

// "101" ... "107", the table numbers as the report's filter takes them.
QStringList catalogueTableNumbers();

// What seedCatalogue wrote.
struct CatalogueCounts {
    int products = 0;
    int priceItems = 0;
    int movements = 0;
};

// Adds `products` catalogue products (with their materials, price items and
// stock movements) to a database seeded by seedDemoDatabase; `db` has every
// schema attached under its name and the caller holds the transaction.
CatalogueCounts seedCatalogue(sqlite3* db, int products);

} // namespace vorna::demo
