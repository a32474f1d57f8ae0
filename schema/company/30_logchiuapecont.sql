-- Accounting year closings: one row per closing, with the opening date of
-- the year that follows it.

CREATE TABLE LOGCHIUAPECONT (
  DATACHIUSURA DATE,
  DATAAPERTURA DATE
);

CREATE DESCENDING INDEX LOGCHIUAPECONT_DATACHIUSURA ON LOGCHIUAPECONT (DATACHIUSURA);
