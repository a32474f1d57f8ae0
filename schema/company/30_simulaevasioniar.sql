-- Shipment simulation rows (barcodes already in a simulation).

CREATE TABLE SIMULAEVASIONIAR (
  BARCODECONSERIALE VARCHAR(40)
);
