/*
 * Writes the benchmark cells with libxlsxwriter in a single pass and prints wall time, processor
 * time and peak memory on one line. There is one total instead of a build and a save figure, and
 * the clock stops only after workbook_close, which assembles the file. A failed close is noted on
 * that line and makes the exit code 1.
 */
#include "BenchCells.h"

#include <stdio.h>
#include <sys/resource.h>
#include <time.h>
#include <xlsxwriter.h>

/* The same cells through libxlsxwriter, the yardstick. */
int main(int argc, char** argv)
{
    const char* path = argc > 1 ? argv[1] : "xlsxwriter-bench.xlsx";
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    lxw_workbook* workbook = workbook_new(path);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Bench");
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* three = workbook_add_format(workbook);
    format_set_num_format(three, "0.000");
    lxw_format* two = workbook_add_format(workbook);
    format_set_num_format(two, "0.00");
    char text[32];
    for (int c = 1; c <= kBenchColumns; ++c) {
        snprintf(text, sizeof text, "Spalte %d", c);
        /* libxlsxwriter counts rows and columns from 0, the shared cell functions from 1, hence
           the - 1 in the calls. */
        worksheet_write_string(sheet, 0, (lxw_col_t)(c - 1), text, bold);
    }
    for (int r = 2; r <= kBenchRows; ++r) {
        for (int c = 1; c <= kBenchColumns; ++c) {
            /* The format goes in with the cell, not onto a range afterwards; NULL leaves the
               default format. */
            lxw_format* format = c == 8 ? three : (c == 10 ? two : NULL);
            if (benchIsText(c)) {
                snprintf(text, sizeof text, "Los %d", benchTextNumber(r, c));
                worksheet_write_string(sheet, (lxw_row_t)(r - 1), (lxw_col_t)(c - 1), text, format);
            } else {
                worksheet_write_number(sheet, (lxw_row_t)(r - 1), (lxw_col_t)(c - 1),
                                       benchNumber(r, c), format);
            }
        }
    }
    /* This also frees the workbook with its sheets and formats, so none of these pointers may be
       used after it. */
    const lxw_error error = workbook_close(workbook);
    clock_gettime(CLOCK_MONOTONIC, &end);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double seconds =
        (double)(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    const double cpu = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    printf("libxlsxwriter: %d cells, total %.3f s, cpu %.3f s, peak %.1f MB%s\n",
           kBenchRows * kBenchColumns, seconds, cpu, usage.ru_maxrss / 1024.0,
           error ? " (write failed)" : "");
    return error ? 1 : 0;
}
