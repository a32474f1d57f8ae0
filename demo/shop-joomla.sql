-- Web users of the demo shop and the ERP customer each one is linked to.
INSERT INTO jos_users (id, username) VALUES (1, 'mrossi');
INSERT INTO jos_users (id, username) VALUES (2, 'nicolo.colori');
INSERT INTO jos_users (id, username) VALUES (3, 'dangelo.edil');
INSERT INTO jos_users (id, username) VALUES (4, 'coop.valdaosta');
INSERT INTO jos_comprofiler (user_id, cb_codicecontabile) VALUES (1, '123');
INSERT INTO jos_comprofiler (user_id, cb_codicecontabile) VALUES (2, '000124');
INSERT INTO jos_comprofiler (user_id, cb_codicecontabile) VALUES (3, '125');
INSERT INTO jos_comprofiler (user_id, cb_codicecontabile) VALUES (4, '000200');
