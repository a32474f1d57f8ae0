-- Column layout of every list grid, per project, situation and user: one
-- row per column, rewritten as a whole (delete, then insert) when it changes.
-- The situation code is negative for the rows a form writes while
-- DisabilitaMemPosGriglie is on.

CREATE TABLE STOASP1 (
  CODICEPROGETTO INTEGER NOT NULL,
  CODICESITUAZIONE INTEGER NOT NULL,
  CODICEUTENTE INTEGER NOT NULL,
  NOMECAMPO VARCHAR(31) NOT NULL,
  LARGHEZZA INTEGER,
  POSIZIONE INTEGER,
  NOMECOLONNA VARCHAR(60),
  ORDINAMENTO INTEGER,
  VISIBILE INTEGER,
  COLORECOLONNA INTEGER,
  ORIGINE VARCHAR(63),
  CONSTRAINT PK_STOASP1 PRIMARY KEY (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO)
);
