#pragma once

#include "database/Database.h"
#include "database/DatabaseError.h"

namespace kl {

// Holds a read transaction on the connection for as long as it lives. end()
// ends it and reports a failure; the destructor ends it quietly, since it
// runs on the way out of another error or after end().
class ReadTransaction {
public:
    explicit ReadTransaction(Database& database) : m_database(database)
    {
        m_database.beginReadTransaction();
    }
    ~ReadTransaction()
    {
        try {
            m_database.endReadTransaction();
        } catch (const DatabaseError&) {
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

    void end() { m_database.endReadTransaction(); }

private:
    Database& m_database;
};

} // namespace kl
