-- A project database written before the quality, execute-method, send-trigger and
-- object-set columns existed, with more string rows than the table keeps.
-- Rebuild the fixture with: sqlite3 old_project.data < old_project.sql
CREATE TABLE `varaddress_table` ('uid'    INTEGER PRIMARY KEY, `alias`	TEXT,`line_label`	INTEGER,`points_count`  INTEGER,`variable_type` INTEGER,`protocol_type` INTEGER,`start_address` INTEGER,`object_type`   INTEGER,`object_class`  INTEGER,`trig_send`     INTEGER,`send_method`   INTEGER,`change_value`  INTEGER,`description`   TEXT);
INSERT INTO varaddress_table VALUES (1, 'Pump', 3005, 1, 1, 0, 40001, 0, 0, 1, 2, 1069547520, 'main pump');
INSERT INTO varaddress_table VALUES (2, 'Relay', 100, 1, 0, 1, 5, 12, 1, 0, 0, 197266365, 'it''s a relay');
INSERT INTO varaddress_table VALUES (3, 'Level', 5002, 2, 2, 3, 700, 13, 2, 1, 1, 1120403456, '');
CREATE TABLE `string_table` ('uid'    INTEGER PRIMARY KEY, `strtext` TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 70)
INSERT INTO string_table(uid, strtext) SELECT i, 'S' || i FROM n;
UPDATE string_table SET strtext = 'NULL' WHERE uid IN (3, 5, 66);
UPDATE string_table SET strtext = 'it''s %1; done' WHERE uid = 2;
