-- The tables and columns of the timber database that the program reads, as
-- an SQLite schema. Texts compare without regard to letter case, as on the
-- office's SQL Server. Dates are ISO texts ("YYYY-MM-DD" or
-- "YYYY-MM-DD HH:MM:SS") in columns declared DATETIME.

CREATE TABLE listenart (
    listenart INTEGER PRIMARY KEY,
    text      TEXT COLLATE NOCASE,
    disable   INTEGER
);

CREATE TABLE personal (
    id_personal INTEGER PRIMARY KEY,
    vorname     TEXT COLLATE NOCASE,
    name        TEXT COLLATE NOCASE,
    nation      TEXT COLLATE NOCASE,
    plz         TEXT COLLATE NOCASE,
    ort         TEXT COLLATE NOCASE,
    strasse     TEXT COLLATE NOCASE
);

-- Budget years: kurzname holds the year as text ("2026").
CREATE TABLE reltable (
    id       INTEGER PRIMARY KEY,
    kurzname TEXT COLLATE NOCASE
);

CREATE TABLE waldort (
    id_waldort INTEGER PRIMARY KEY,
    wo1 TEXT COLLATE NOCASE,
    wo2 TEXT COLLATE NOCASE,
    wo3 TEXT COLLATE NOCASE,
    wo4 TEXT COLLATE NOCASE,
    wo5 TEXT COLLATE NOCASE,
    wo6 TEXT COLLATE NOCASE
);

-- Use types.
CREATE TABLE nutzungsart (
    id      INTEGER PRIMARY KEY,
    na      TEXT COLLATE NOCASE,
    na_lang TEXT COLLATE NOCASE
);

-- One row per measured entry of a timber list.
CREATE TABLE logs (
    id_log       INTEGER PRIMARY KEY,
    liste        TEXT COLLATE NOCASE,
    listdatum    DATETIME,
    listenart    INTEGER,
    mandanten_id INTEGER,
    Reltable1    INTEGER,
    los          TEXT COLLATE NOCASE,
    dsart        INTEGER,
    id_waldort   INTEGER,
    ha           TEXT COLLATE NOCASE,
    hs           TEXT COLLATE NOCASE,
    gkl          TEXT COLLATE NOCASE,
    ka           TEXT COLLATE NOCASE,
    na           TEXT COLLATE NOCASE,
    stk          INTEGER,
    kubatur      REAL,
    kubrm        REAL,
    kubatro      REAL,
    frei5        TEXT COLLATE NOCASE,
    zustext5     TEXT COLLATE NOCASE
);

-- List heads: the access level a list needs.
CREATE TABLE listenkopf (
    liste            TEXT COLLATE NOCASE PRIMARY KEY,
    ID_Access_levels INTEGER
);

-- Billing of log rows: buyer (r_kunde) and the A3 and A2 parties.
CREATE TABLE logs_rech (
    id       INTEGER PRIMARY KEY,
    id_log   INTEGER,
    r_kunde  INTEGER,
    a3_name  TEXT COLLATE NOCASE,
    a3_kunde TEXT COLLATE NOCASE,
    a2_name  TEXT COLLATE NOCASE,
    a2_kunde TEXT COLLATE NOCASE
);

CREATE TABLE BUCHNR (
    BUCHNR_ID    INTEGER PRIMARY KEY,
    BUCHUNGSTEXT TEXT COLLATE NOCASE
);

-- Invoice heads.
CREATE TABLE HEADERRECH (
    id           INTEGER PRIMARY KEY,
    R_NAME       TEXT COLLATE NOCASE,
    VER_TYPE     TEXT COLLATE NOCASE,
    ARTIKELPREIS REAL,
    BUCHNR_ID    INTEGER
);

-- Invoice positions.
CREATE TABLE NN_POSITIONEN (
    id       INTEGER PRIMARY KEY,
    NN_NAME  TEXT COLLATE NOCASE,
    VER_TYPE TEXT COLLATE NOCASE,
    mas      INTEGER,
    KUNDE_ID TEXT COLLATE NOCASE,
    WILDURS  TEXT COLLATE NOCASE
);

-- Areas by list, forest location and use type.
CREATE TABLE naturalvollzug (
    id         INTEGER PRIMARY KEY,
    liste      TEXT COLLATE NOCASE,
    id_waldort INTEGER,
    na         TEXT COLLATE NOCASE,
    flaeche    REAL
);

CREATE INDEX logs_by_list ON logs (liste, los, dsart);
CREATE INDEX logs_by_type ON logs (listenart, liste);
CREATE INDEX logs_by_dsart ON logs (dsart);
CREATE INDEX logs_by_waldort ON logs (id_waldort);
CREATE INDEX logs_by_relation ON logs (Reltable1);
CREATE INDEX logs_rech_by_log ON logs_rech (id_log);
CREATE INDEX naturalvollzug_by_list ON naturalvollzug (liste, id_waldort, na);
-- A log's areas by its location and then its list: the list number compares
-- case-insensitively, which a NOCASE column serves only as a range, so the
-- location goes first to narrow that range to a few rows.
CREATE INDEX naturalvollzug_by_location ON naturalvollzug (id_waldort, liste);
CREATE INDEX nn_positionen_by_customer ON NN_POSITIONEN (KUNDE_ID, VER_TYPE);
CREATE INDEX headerrech_by_name ON HEADERRECH (R_NAME, VER_TYPE);
