#pragma once
// The log table as CSV with every value cell in its display text ("Parse data" on): the
// header row and the point numbers as stored, the rest through ParseValue.
#include "csvwriter.h"
#include "tablecsvfile.h"
#include "valuedecoder.h"

namespace ts {

// Blocks of cells are decoded on several threads, each with its own state; what they
// record and count reaches `state` in row order, so `state` ends as one pass over the
// table in row order would leave it.
void WriteDecodedCsv(const LogTable& table, DecodeState& state, const CsvWriter::Sink& out,
                     CsvThreads threads = {});

// The same text for a TableCsvFile, written while the log loads. Only the text: what the
// decoding counts and records is not kept.
CsvRowsText DecodedRowsText(const ErrorCodeTexts* errorCodes);

}  // namespace ts
