// Draws a payment QR code in the page with the qrcode library, loaded when the
// first code is drawn. The text never leaves the page.
export async function drawPaymentQr(text: string): Promise<string> {
  const QRCode = await import('qrcode')
  return QRCode.toDataURL(text, { errorCorrectionLevel: 'M', margin: 1, width: 280, color: { dark: '#1f2937', light: '#ffffff' } })
}
