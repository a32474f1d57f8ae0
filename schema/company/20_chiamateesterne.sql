-- Registry of the external functions of an installation's own libraries:
-- per function number, the library, its exported function and whether the
-- function is enabled ("1").

CREATE TABLE CHIAMATEESTERNE (
  ID INTEGER NOT NULL,
  NOMEDLL VARCHAR(255),
  NOMEFUNZIONE VARCHAR(100),
  STATUS VARCHAR(1),
  CONSTRAINT PK_CHIAMATEESTERNE PRIMARY KEY (ID)
);
