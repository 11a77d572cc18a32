#pragma once
// Records as table rows and as data-table records, for every record class alike.
//
// Table layout: one row per record; one column per declared property of the record,
// then the properties of its children, flattened. A column is named by the path to
// its property: the child's tag, with the 1-based position for a list item, then the
// property's column name, joined by ".": "id", "information.group",
// "information.name2.text", "layer1.thermal1.lambda_value". The columns of a set of
// records are as many as the longest lists need. Cells hold the values as the XML
// writer writes them (empty for an empty value), so export then import gives the same
// records. A list item is made on import up to the last one holding any value; where a
// list holds an item without any value, a count column named by the list's tag alone
// ("layer1.geometry") gives its length.
//
// Data-table records: one field per declared property, by field name equal to the
// property name; numbers (integers, Booleans, floats, dates) as numbers, texts and
// enumerations as text.
#include "materials/MatDBRecord.h"

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kivo {

class TMaterialsDB;

// Column name of a property: the property name, or the replacement name under which
// tables show it (the element text of a construction is "Construction" either way).
std::string ColumnName(const TRecordClass& cls, int prop);

// The columns for rows of these records (all of one class).
std::vector<std::string> TableColumns(const TRecordClass& cls, const std::vector<const TOMatDBBase*>& records);
// The rows of every record in the order given, cells in the order of the columns.
std::vector<std::vector<std::string>> TableRows(const std::vector<std::string>& columns,
                                                const std::vector<const TOMatDBBase*>& records);
// One row of a record; a column naming nothing of the record gives an empty cell.
std::vector<std::string> TableRow(const TOMatDBBase& record, const std::vector<std::string>& columns);

// A column or value a record cannot take; Column is the index in the row.
class ETableImportError : public std::runtime_error {
public:
    ETableImportError(int column, const std::string& what) : std::runtime_error(what), Column(column) {}
    int Column;
};

// How many list items an import may still make; every item made counts, and a cell that
// would make more than are left is refused. Without one an import makes what it is told.
struct TRecordBudget {
    long long Left = 0;
};

// Sets a cleared record from a row: every cell through ImportSubRecord.
// Throws ETableImportError for a column the class does not have or a value its
// property cannot hold (the record is then partly set).
void ImportRow(TOMatDBBase& record, const std::vector<std::string>& columns, const std::vector<std::string>& cells,
               TRecordBudget* budget = nullptr);
// Sets the property a column path names, making the list items up to the position named
// (a count column: up to the count). An empty value makes no item and empties the
// property of a record that is there. A number must be finite. Throws
// std::invalid_argument with the reason (also when the items would exceed the budget).
void ImportSubRecord(TOMatDBBase& record, std::string_view column, std::string_view value,
                     TRecordBudget* budget = nullptr);
// True when the column names a text property (not a number, flag, enumeration or count).
bool IsTextColumn(const TRecordClass& cls, std::string_view column);
// Checks a column path against a class without a record; throws std::invalid_argument.
void CheckColumn(const TRecordClass& cls, std::string_view column);

// A record of a data table: field name -> text or number.
using TDataValue = std::variant<std::string, double>;
using TDataRecord = std::map<std::string, TDataValue>;

// Writes every declared property into the field of its name.
void CopyToDataRecord(const TOMatDBBase& record, TDataRecord& data);
// Sets every declared property that has a field of its name (names compared exactly);
// other fields are left alone. Numbers given as text are read invariant; an
// enumeration takes its value's name or ordinal.
void CopyFromDataRecord(TOMatDBBase& record, const TDataRecord& data);

// --- the entries of a library file as CSV -----------------------------------------------

// Every record of the class (not of classes derived from it, which have tables of their
// own) across the library's entries, in document order: the rows of that class's table.
std::vector<const TOMatDBBase*> RecordsOfClass(const TMaterialsDB& db, const TRecordClass& cls);

// The entries of one kind (0 homogeneous materials, 1 catalogue constructions,
// 2 constructions) as CSV: a header of column names, then one row per entry in
// library order; text cells through SpreadsheetText.
std::string ExportEntriesCsv(const TMaterialsDB& db, int kind);

// A CSV text refused by the import: Line is 1-based, Column the column's name (empty
// when the fault is not one column's).
class ETableFileError : public std::runtime_error {
public:
    ETableFileError(int line, std::string column, const std::string& what);
    int Line;
    std::string Column;
};

struct TTableImportCount {
    int Added = 0;
    int Replaced = 0;
};

// Most list items one row, and one table, may make: a catalogue entry holds a few dozen,
// so a table asking for more is a mistake or an attack, not a library.
struct TTableBounds {
    long long RecordsPerRow = 1000;
    long long RecordsPerTable = 1000000;
};

// Reads every row into a new entry of the kind; only when every row reads does it
// change the library: a row whose "id" is an entry's replaces that entry's content,
// other rows are appended (a row without id gets a new one). Text cells are read
// through FromSpreadsheetText; an "id" must be a GUID without braces; numbers must be
// finite; a row or the table making more list items than the bounds is refused.
// Throws ETableFileError at the first fault, leaving the library unchanged.
TTableImportCount ImportEntriesCsv(TMaterialsDB& db, int kind, std::string_view csv, TTableBounds bounds = {});

} // namespace kivo
