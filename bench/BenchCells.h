#pragma once

// The cells both benchmark programs write: 50,000 rows of 20 columns, numbers
// in most columns, a short text in every fifth, a few styles.
enum { kBenchRows = 50000, kBenchColumns = 20 };

static inline int benchIsText(int column)
{
    return column % 5 == 1;
}

static inline double benchNumber(int row, int column)
{
    return row * 0.5 + column * 1.25;
}

// Texts repeat, as lot and location texts do: 1,000 distinct ones.
static inline int benchTextNumber(int row, int column)
{
    return (row * 7 + column) % 1000;
}
