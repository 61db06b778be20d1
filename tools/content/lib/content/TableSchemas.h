#pragma once

// The columns of every SQLite table the game reads, in the order its selects
// name them: the text table (one text column per language), the font and
// style tables of the style file, the dialog table and the guide table.

#include "content/TableWriter.h"

#include <string>
#include <vector>

namespace content::schema {

// Table "text" of text.db: the id, then one text column per language.
TableSchema text(const std::vector<std::string>& languages);
// Tables "font" and "style" of textstyle.db.
TableSchema font();
TableSchema style();
// Table "dialog" of dialog.db.
TableSchema dialog();
// Table "guide" of guide.db: the conditions, ten achievement pairs, the draw fields and the text.
TableSchema guide();

} // namespace content::schema
