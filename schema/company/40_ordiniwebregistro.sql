-- The record of the web-order import. A header that carries a web number
-- says its order was imported; when such a header is deleted (a cancelled
-- sale), or loses or changes its web number, line or document type, the
-- trigger keeps the number here, so that the import's look-back
-- never brings the order back; the import's own taking back of an order that
-- failed sets ORDINIWEB_RITIRO in its transaction and is not kept.
-- Only the triggers write ORDINIWEBIMPORTATI, each for a header its own
-- transaction deletes or moves off the number: a row another transaction
-- has written (committed after this transaction's snapshot or still pending)
-- keeps the number whatever that transaction does, since its commit keeps
-- the row and its undoing keeps the header. Its key, and its read, must
-- never stop a user's deletion or edit, so both stand in the guarded block;
-- but a table-stability transaction that finds the table itself held by
-- another could not look for the row at all, and fails rather than commit
-- without it (335544665 and 335544349: unique_key_violation and no_dup, a
-- row another transaction committed, which stands for the number).
-- ORDINIWEBDATECAMBIATE keeps the changed shop dates the import has logged,
-- apart from the record: a row the import left pending could be undone by
-- its death after a user's deletion had trusted it.
-- ORDINIWEBFALLITI keeps every order that failed until it is imported.
-- The upgrade step (divirave-host upgradedb) creates the same objects in an
-- older company database, and replaces an older version of the triggers.

CREATE TABLE ORDINIWEBIMPORTATI(
TABELLA Varchar(10) NOT NULL,
LINEA Varchar(8) NOT NULL,
TIPODOCUMENTO Varchar(10) NOT NULL,
RIFNUMWEB Bigint NOT NULL,
RIFDATAWEB Timestamp,
IDTESTATA Integer,
DATAORA Timestamp,
CONSTRAINT ORDINIWEBIMPORTATI_PK PRIMARY KEY (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB)
);

-- The highest web number imported into a line: the top of this index,
-- however many orders the record holds.
CREATE DESCENDING INDEX ORDINIWEBIMPORTATI_ULTIMO ON ORDINIWEBIMPORTATI (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB);

CREATE TABLE ORDINIWEBFALLITI(
TABELLA Varchar(10) NOT NULL,
LINEA Varchar(8) NOT NULL,
TIPODOCUMENTO Varchar(10) NOT NULL,
RIFNUMWEB Bigint NOT NULL,
RIFDATAWEB Timestamp,
USCITO Smallint DEFAULT 0 NOT NULL,
DATAORA Timestamp,
MOTIVO Varchar(1000),
CONSTRAINT ORDINIWEBFALLITI_PK PRIMARY KEY (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB)
);

CREATE TABLE ORDINIWEBDATECAMBIATE(
TABELLA Varchar(10) NOT NULL,
LINEA Varchar(8) NOT NULL,
TIPODOCUMENTO Varchar(10) NOT NULL,
RIFNUMWEB Bigint NOT NULL,
RIFDATAWEB Timestamp,
DATAORA Timestamp,
CONSTRAINT ORDINIWEBDATECAMBIATE_PK PRIMARY KEY (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB)
);

SET TERM ^ ;

CREATE TRIGGER ORDC_ORDINIWEB FOR ORDC AFTER UPDATE OR DELETE AS
BEGIN
  IF (OLD.RIFNUMWEB IS NOT NULL AND RDB$GET_CONTEXT('USER_TRANSACTION', 'ORDINIWEB_RITIRO') IS NULL
      AND (DELETING OR NEW.RIFNUMWEB IS DISTINCT FROM OLD.RIFNUMWEB OR NEW.LINEA IS DISTINCT FROM OLD.LINEA
      OR NEW.TIPODOCUMENTO IS DISTINCT FROM OLD.TIPODOCUMENTO)) THEN
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM ORDINIWEBIMPORTATI
        WHERE TABELLA='ORDC' AND LINEA=COALESCE(OLD.LINEA, '')
        AND TIPODOCUMENTO=COALESCE(OLD.TIPODOCUMENTO, '') AND RIFNUMWEB=OLD.RIFNUMWEB)) THEN
      INSERT INTO ORDINIWEBIMPORTATI (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB, RIFDATAWEB, IDTESTATA, DATAORA)
      VALUES ('ORDC', COALESCE(OLD.LINEA, ''), COALESCE(OLD.TIPODOCUMENTO, ''), OLD.RIFNUMWEB, OLD.RIFDATAWEB,
        OLD.ID, 'NOW');
    WHEN GDSCODE unique_key_violation, GDSCODE no_dup, GDSCODE lock_conflict, GDSCODE deadlock, GDSCODE update_conflict, GDSCODE lock_timeout DO
    BEGIN
      IF (RDB$GET_CONTEXT('SYSTEM', 'ISOLATION_LEVEL') = 'CONSISTENCY'
          AND GDSCODE NOT IN (335544665, 335544349)) THEN
        EXCEPTION;
    END
  END
END^

CREATE TRIGGER CORRISP_ORDINIWEB FOR CORRISP AFTER UPDATE OR DELETE AS
BEGIN
  IF (OLD.RIFNUMWEB IS NOT NULL AND RDB$GET_CONTEXT('USER_TRANSACTION', 'ORDINIWEB_RITIRO') IS NULL
      AND (DELETING OR NEW.RIFNUMWEB IS DISTINCT FROM OLD.RIFNUMWEB OR NEW.LINEA IS DISTINCT FROM OLD.LINEA
      OR NEW.TIPODOCUMENTO IS DISTINCT FROM OLD.TIPODOCUMENTO)) THEN
  BEGIN
    IF (NOT EXISTS (SELECT 1 FROM ORDINIWEBIMPORTATI
        WHERE TABELLA='CORRISP' AND LINEA=COALESCE(OLD.LINEA, '')
        AND TIPODOCUMENTO=COALESCE(OLD.TIPODOCUMENTO, '') AND RIFNUMWEB=OLD.RIFNUMWEB)) THEN
      INSERT INTO ORDINIWEBIMPORTATI (TABELLA, LINEA, TIPODOCUMENTO, RIFNUMWEB, RIFDATAWEB, IDTESTATA, DATAORA)
      VALUES ('CORRISP', COALESCE(OLD.LINEA, ''), COALESCE(OLD.TIPODOCUMENTO, ''), OLD.RIFNUMWEB, OLD.RIFDATAWEB,
        OLD.ID, 'NOW');
    WHEN GDSCODE unique_key_violation, GDSCODE no_dup, GDSCODE lock_conflict, GDSCODE deadlock, GDSCODE update_conflict, GDSCODE lock_timeout DO
    BEGIN
      IF (RDB$GET_CONTEXT('SYSTEM', 'ISOLATION_LEVEL') = 'CONSISTENCY'
          AND GDSCODE NOT IN (335544665, 335544349)) THEN
        EXCEPTION;
    END
  END
END^

SET TERM ; ^

-- ORDINIWEBVALUTEVISTE keeps what the OpenCart and PrestaShop imports saw of
-- each shop's default currency as they began: the currency the shop read
-- (NULL: none it has), the date the shop kept of that setting, and the
-- newest order it had then. Of a run of equal sightings only the two ends
-- are kept. ORDINE numbers them in the order the runs took them (DATAORA,
-- in UTC, is the machine's clock, which can go back). The import goes
-- without it where an older company lacks it.
CREATE TABLE ORDINIWEBVALUTEVISTE(
LETTORE Varchar(20) NOT NULL,
ARCHIVIO Varchar(64) NOT NULL,
NEGOZIO Bigint NOT NULL,
DATAORA Timestamp NOT NULL,
VALUTA Varchar(32),
DAL Timestamp,
ULTIMOORDINE Bigint NOT NULL,
DATAULTIMOORDINE Timestamp,
ORDINE Bigint,
CONSTRAINT ORDINIWEBVALUTEVISTE_PK PRIMARY KEY (LETTORE, ARCHIVIO, NEGOZIO, DATAORA)
);

-- A workstation still on the version before ORDINE writes its sightings
-- without it: each is numbered as it comes, after every one before it.
SET TERM ^ ;

CREATE TRIGGER ORDINIWEBVALUTEVISTE_ORDINE FOR ORDINIWEBVALUTEVISTE BEFORE INSERT AS
BEGIN
  IF (NEW.ORDINE IS NULL) THEN
    NEW.ORDINE = COALESCE((SELECT MAX(ORDINE) FROM ORDINIWEBVALUTEVISTE WHERE LETTORE=NEW.LETTORE
      AND ARCHIVIO=NEW.ARCHIVIO), 0) + 1;
END^

SET TERM ; ^

-- ORDINIWEBDASEGNARE keeps the OpenCart and PrestaShop orders imported whose
-- move to the final state the shop has not confirmed yet, each with the
-- shop's date it was imported with (DATAWEB: numbers are re-used; none in a
-- record an older version left): written in the order's own commit, deleted
-- once the shop has the mark (or the owner's state, told). The next run
-- settles what a stopped run left, for the order that still carries that
-- date. The import goes without it where an older company lacks it. It has
-- no index, which would be a page more to write in every order's commit: a
-- record is deleted by its row's own key (RDB$DB_KEY), never looked for
-- among the deleted ones the engine has not collected yet.
CREATE TABLE ORDINIWEBDASEGNARE(
LETTORE Varchar(20) NOT NULL,
ARCHIVIO Varchar(64) NOT NULL,
ORDINE Bigint NOT NULL,
DATAWEB Timestamp,
DATAORA Timestamp
);
