-- The new records of the registers (customers, suppliers, journal entries)
-- between the insertion of their row and their first save or cancelling:
-- each names the situation (SEMAFORI_SITUAZIONI, "RECORDNUOVI_" and a
-- number of RECORDNUOVICOUNTER) its session holds while it lasts. A row a
-- killed session left is deleted, with its record's row, when the register
-- is next opened. The upgrade step (divirave-host upgradedb) creates the
-- same objects in an older company database.

CREATE GENERATOR RECORDNUOVICOUNTER;

CREATE TABLE RECORDNUOVI(
TABELLA Varchar(31) NOT NULL,
CHIAVE Varchar(40) NOT NULL,
SITUAZIONE Varchar(30) NOT NULL,
CONSTRAINT RECORDNUOVI_PK PRIMARY KEY (TABELLA, CHIAVE)
);
